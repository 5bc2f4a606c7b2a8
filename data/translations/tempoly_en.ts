<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>CheckDialog</name>
    <message>
        <source>启动程序</source>
        <translation>Starts a program</translation>
    </message>
    <message>
        <source>打开文档</source>
        <translation>Opens a document</translation>
    </message>
    <message>
        <source>打开文件夹</source>
        <translation>Opens a folder</translation>
    </message>
    <message>
        <source>启动桌面项</source>
        <translation>Starts a desktop entry</translation>
    </message>
    <message>
        <source>交给浏览器</source>
        <translation>Opens in the web browser</translation>
    </message>
    <message>
        <source>交给打开方式</source>
        <translation>Opens in its default application</translation>
    </message>
    <message>
        <source>不会启动</source>
        <translation>Starts nothing</translation>
    </message>
    <message>
        <source>检查任务</source>
        <translation>Check task</translation>
    </message>
    <message>
        <source>序号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Starts at</translation>
    </message>
    <message>
        <source>目标</source>
        <translation>Target</translation>
    </message>
    <message>
        <source>结果</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>Dialogs</name>
    <message>
        <source>Tempoly的任务(*.lst)</source>
        <translation>Tempoly tasks (*.lst)</translation>
    </message>
</context>
<context>
    <name>EditorWindow</name>
    <message>
        <source>任务&quot;%1&quot;已存在!</source>
        <translation>The task &quot;%1&quot; already exists.</translation>
    </message>
    <message>
        <source>确认删除</source>
        <translation>Delete task</translation>
    </message>
    <message>
        <source>真的要删除当前的任务=&gt;%1??</source>
        <translation>Do you really want to delete the task &quot;%1&quot;?</translation>
    </message>
    <message>
        <source>已恢复未保存的修改</source>
        <translation>Unsaved changes restored</translation>
    </message>
    <message>
        <source>运行!</source>
        <translation>Run</translation>
    </message>
    <message>
        <source>停止!</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>没有找到任何定制的任务</source>
        <translation>No tasks found</translation>
    </message>
    <message>
        <source>Tempoly 开发组</source>
        <translation>The Tempoly developers</translation>
    </message>
    <message>
        <source>如果你想暂时屏蔽掉某个任务中的项目，可以在前面加rem字样。</source>
        <translation>To skip an item of a task for now, put &quot;rem &quot; in front of it.</translation>
    </message>
    <message>
        <source>任务内容</source>
        <translation>Task contents</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>   定制要运行的任务列表,在第一行填入延时的时间(秒)并在紧接的下行填入所要所要运行程序的绝对路径,可定制多个任务,支持多种文件(程序)类型,并自动与相关程序产生关联。请注意:所要运行的程序必须与要延时的时间成对出现。</source>
        <translation>Set up the list of what a task runs: write the delay in seconds on one line and the absolute path of the program to run on the line below. You can set up several tasks; all kinds of files (and programs) are supported and open in their associated programs. Note: every program to run must come in a pair with its delay.</translation>
    </message>
    <message>
        <source>作者：%1</source>
        <translation>Author: %1</translation>
    </message>
    <message>
        <source>我的主页</source>
        <translation>Home page</translation>
    </message>
    <message>
        <source>我的信箱</source>
        <translation>Email</translation>
    </message>
    <message>
        <source>启动后%1秒自动执行</source>
        <extracomment>%1 stands for the box of seconds, in the sentence that the check box and a label share.</extracomment>
        <translation>Auto-run after %1 seconds</translation>
    </message>
    <message>
        <source>本项在程序重新启动后生效</source>
        <translation>Takes effect the next time the program starts</translation>
    </message>
    <message>
        <source>自动执行前的秒数</source>
        <translation>Seconds before the automatic run</translation>
    </message>
    <message>
        <source>运行任务时进入最小化状态</source>
        <translation>Minimize while a task runs</translation>
    </message>
    <message>
        <source>执行关联文件显示中断窗口</source>
        <translation>Interrupt window for task files</translation>
    </message>
    <message>
        <source>执行完毕后自动退出本程序</source>
        <translation>Exit after the last item</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>按Ctrl+J添加新任务，Ctrl+D删除任务</source>
        <translation>Press Ctrl+J to add a task, Ctrl+D to delete it</translation>
    </message>
    <message>
        <source>点击切换当前的任务</source>
        <translation>Click to switch to another task</translation>
    </message>
    <message>
        <source>开始执行当前的任务</source>
        <translation>Run the selected task</translation>
    </message>
    <message>
        <source>退出本程序(快捷键为Ctrl+Q)</source>
        <translation>Exit Tempoly (shortcut: Ctrl+Q)</translation>
    </message>
    <message>
        <source>启动后自动运行上一次运行的任务</source>
        <translation>Run the last task automatically after start-up</translation>
    </message>
    <message>
        <source>执行关联的*.lst文件时,是否显示出中断窗口(关闭中断窗口即可中断任务)</source>
        <translation>Show the interrupt window for an opened *.lst file (close it to stop)</translation>
    </message>
    <message>
        <source>注意事项</source>
        <translation>How to write a task</translation>
    </message>
    <message>
        <source>我的主页%1</source>
        <translation>Home page: %1</translation>
    </message>
    <message>
        <source>我的信箱%1</source>
        <translation>Email: %1</translation>
    </message>
    <message>
        <source>任务(&amp;R)</source>
        <translation>&amp;Task</translation>
    </message>
    <message>
        <source>运行任务(&amp;R)</source>
        <translation>&amp;Run task</translation>
    </message>
    <message>
        <source>立即启动下一项(&amp;N)</source>
        <translation>Start &amp;next item now</translation>
    </message>
    <message>
        <source>添加任务(&amp;J)</source>
        <translation>&amp;Add task</translation>
    </message>
    <message>
        <source>删除任务(&amp;D)</source>
        <translation>&amp;Delete task</translation>
    </message>
    <message>
        <source>检查任务(&amp;K)</source>
        <translation>Chec&amp;k task</translation>
    </message>
    <message>
        <source>退出(&amp;E)</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>关于(&amp;A)</source>
        <translation>&amp;About</translation>
    </message>
    <message>
        <source>我的主页(&amp;P)</source>
        <translation>Home &amp;page</translation>
    </message>
    <message>
        <source>写信给我(&amp;M)</source>
        <translation>Send &amp;mail</translation>
    </message>
    <message>
        <source>已恢复未保存的修改；任务文件在那之后已被更改</source>
        <translation>Unsaved changes restored; the task file has changed since</translation>
    </message>
    <message>
        <source>整理登录启动项(&amp;L)...</source>
        <translation>Organize &amp;Login Items...</translation>
    </message>
</context>
<context>
    <name>LoginItems</name>
    <message>
        <source>%1 未能改动：%2。</source>
        <translation>%1 could not be changed: %2.</translation>
    </message>
    <message>
        <source>无法读取自动启动文件夹 %1。</source>
        <translation>The autostart folder %1 cannot be read.</translation>
    </message>
    <message>
        <source>没有名为 %1 的登录启动项。</source>
        <translation>There is no login item named %1.</translation>
    </message>
    <message>
        <source>登录启动项 %1 不在登录时启动，无法接管。</source>
        <translation>The login item %1 does not start at login and cannot be taken.</translation>
    </message>
    <message>
        <source>登录启动项 %1 的文件名无法接管。</source>
        <translation>The login item %1 has a file name that cannot be taken.</translation>
    </message>
    <message>
        <source>登录启动项 %1 是符号链接，无法接管。</source>
        <translation>The login item %1 is a symbolic link and cannot be taken.</translation>
    </message>
    <message>
        <source>任务名称无效。</source>
        <translation>Invalid task name.</translation>
    </message>
    <message>
        <source>任务 %1 已经存在，它不是 Tempoly 为登录启动项建立的。</source>
        <translation>The task %1 exists already, and Tempoly did not make it for the login items.</translation>
    </message>
    <message>
        <source>无法读取 %1。</source>
        <translation>%1 cannot be read.</translation>
    </message>
    <message>
        <source>%1 已被改动，保持原样；原来的登录启动项保存在 %2。</source>
        <translation>%1 was changed and is left as it is; the original login item is kept in %2.</translation>
    </message>
    <message>
        <source>%1 已被改动，保持原样。</source>
        <translation>%1 was changed and is left as it is.</translation>
    </message>
</context>
<context>
    <name>LoginItemsDialog</name>
    <message>
        <source>为所有用户启动，属于系统</source>
        <translation>Starts for every user; the system&apos;s</translation>
    </message>
    <message>
        <source>由会话自己启动（%1）</source>
        <translation>Started by the session itself (%1)</translation>
    </message>
    <message>
        <source>登录启动项</source>
        <translation>Login Items</translation>
    </message>
    <message>
        <source>勾选的登录启动项改由 Tempoly 在登录时依次启动，桌面不再同时启动它们。</source>
        <translation>Tempoly starts the checked login items at login, one after another, and the desktop no longer starts them all at once.</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>命令</source>
        <translation>Command</translation>
    </message>
    <message>
        <source>说明</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>上移(&amp;U)</source>
        <translation>Move &amp;Up</translation>
    </message>
    <message>
        <source>下移(&amp;W)</source>
        <translation>Move Do&amp;wn</translation>
    </message>
    <message>
        <source>第一项之前的延时（秒）(&amp;F)：</source>
        <translation>&amp;First delay (seconds):</translation>
    </message>
    <message>
        <source>各项之间的间隔（秒）(&amp;G)：</source>
        <translation>&amp;Gap between items (seconds):</translation>
    </message>
    <message>
        <source>任务名称(&amp;N)：</source>
        <translation>Task &amp;name:</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>全部还原(&amp;R)</source>
        <translation>&amp;Restore All</translation>
    </message>
</context>
<context>
    <name>ProgramWindow</name>
    <message>
        <source>Tempoly v%1</source>
        <translation>Tempoly v%1</translation>
    </message>
</context>
<context>
    <name>RunCountdown</name>
    <message>
        <source>%1/%2 · %3 秒后 · %4</source>
        <translation>%1/%2 · in %3 s · %4</translation>
    </message>
    <message>
        <source>%1 秒后自动运行 %2</source>
        <translation>Running %2 in %1 s</translation>
    </message>
</context>
<context>
    <name>RunWindow</name>
    <message>
        <source> 正在运行任务...</source>
        <translation> Running…</translation>
    </message>
    <message>
        <source>文件&quot;%1&quot;不存在!</source>
        <translation>The file &quot;%1&quot; does not exist.</translation>
    </message>
</context>
<context>
    <name>Translations</name>
    <message>
        <source>zh_CN</source>
        <extracomment>The language of this translation, as QLocale names it. The window lays itself out by it.</extracomment>
        <translation>en</translation>
    </message>
</context>
<context>
    <name>UpDown</name>
    <message>
        <source>增加</source>
        <translation>Increase</translation>
    </message>
    <message>
        <source>减少</source>
        <translation>Decrease</translation>
    </message>
</context>
</TS>

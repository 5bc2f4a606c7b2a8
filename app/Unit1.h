#pragma once

#include "storage/textcodec.h"

#include <QByteArrayList>
#include <QMainWindow>
#include <functional>
#include <memory>

class Dialogs;
class RecoveryCopies;
class Launcher;
class Timer;
class TaskFolder;
class TaskRun;
class TabControl;
class UpDown;
class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QFrame;
class QShortcut;
class QTimer;

// What the window uses of the outside world; tests hand in doubles.
struct FormServices
{
    const TaskFolder *taskFolder = nullptr; // where the tasks and the settings file live
    Dialogs *dialogs = nullptr;
    Launcher *launcher = nullptr; // the run's launches
    std::function<void(const QByteArray &)> openLink; // the About links
    Timer *timer1 = nullptr; // drives a run
    Timer *timer2 = nullptr; // counts down the automatic start
    std::function<void()> registerFileType; // ties task files to the program, at every start
    // Whether a window manager frames our windows: the editor takes its designed place only
    // once it knows the frame, and at once where there will be none.
    std::function<bool()> windowsGetFrames;
    // Where the editor keeps copies of text that no save has reached yet; none when null.
    const RecoveryCopies *recovery = nullptr;
};

// Whether the display platform frames windows (offscreen has no window manager).
bool platformFramesWindows();

// The program's one window: the task editor without an argument, the small interrupt window
// while a task file given as the argument runs.
class TForm1 : public QMainWindow
{
    Q_OBJECT
public:
    // Creating the window is its start-up: arguments are the command line less the program, as
    // the bytes the program was given (a path is a file name's bytes, whatever its encoding).
    TForm1(const QByteArrayList &arguments, const FormServices &services);
    ~TForm1() override;

    // Controls, by their designer names. They belong to the editor: in a task file's run, whose
    // interrupt window shows none of them, they are not built and stay null.
    QWidget *Panel1 = nullptr;
    QFrame *Panel2 = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    QCheckBox *CheckBox2 = nullptr;
    QCheckBox *CheckBox3 = nullptr;
    QCheckBox *CheckBox4 = nullptr;
    QLineEdit *Edit1 = nullptr;
    UpDown *UpDown1 = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;
    TabControl *TabControl1 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QLabel *StatusPanel = nullptr;
    QMenu *R1 = nullptr;
    QMenu *N1 = nullptr;
    QAction *N6 = nullptr;
    QAction *N4 = nullptr;
    QAction *D1 = nullptr;
    QAction *N5 = nullptr;
    QAction *E1 = nullptr;
    QAction *N2 = nullptr;
    QAction *N3 = nullptr;

    Timer &Timer1;
    Timer &Timer2;
    TaskRun &run() { return *m_run; }

    // Event handlers.
    void Button1Click();
    void Button2Click();
    void N4Click();
    void D1Click();
    void Label1Click();
    void Label2Click();
    bool TabControl1Changing();
    void TabControl1Change();
    void Timer2Timer();
    void CheckBox3Click();
    void UpDown1Click();

    // The editor's text as its task's text holds it: lines joined by '\n', every other character
    // as it was given, a no-break space or a lone CR among them.
    QString memoText() const;
    void setMemoText(const QString &text);
    // The editor's text as bytes in the encoding its task was read in, and back.
    QByteArray memoBytes() const;
    void setMemoBytes(const QByteArray &bytes);
    // The editor's line count: a last empty line after a final line break does not count.
    int memoLineCount() const;

    // Whether the program entry shows the window: the interrupt window may be set to stay
    // out of sight.
    bool showsWindow() const { return !commandLineMode(m_arguments) || m_interruptWindowVisible; }

    static bool commandLineMode(const QByteArrayList &arguments) { return !arguments.isEmpty(); }

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    void createMenu();
    void placeInDesignedFrame();
    void FormCreate();
    void NoParam();
    void YesParam();
    void RunIt(const QByteArray &path);
    void FormClose();
    void runComplete();
    void saveSelectedTask();
    void loadSelectedTask();
    QByteArray selectedTaskPath() const;
    QByteArray selectedTaskName() const;
    void addTaskTab(const QByteArray &name);
    bool hasTasks() const;
    void setRunningLook(bool running);
    void updateRecoveryCopy();
    void restoreRecoveryCopy();

    // The edge of every event: runs a handler and shows an Error it raises in the error box.
    // Answers whether the handler ran to its end.
    bool edge(const std::function<void()> &handler);
    // A handler as the callback of a signal or timer: it runs at the edge of its event.
    auto atEdge(void (TForm1::*handler)())
    {
        return [this, handler] { edge([this, handler] { (this->*handler)(); }); };
    }
    void showError(const QString &text);

    QByteArrayList m_arguments;
    // Whether a run started from the editor is on, from Run until Stop.
    bool m_running = false;
    // The editor's text as it was last loaded from or saved into the selected task's file: the
    // text is saved only when it differs.
    QString m_savedText;
    // A close whose save failed: the next close goes ahead without the save.
    bool m_closeSaveFailed = false;
    FormServices m_services;
    std::unique_ptr<TaskRun> m_run;
    QList<QShortcut *> m_enterKeys;
    TextEncoding m_memoEncoding = TextEncoding::Utf8;
    bool m_settingsRead = false; // a close writes the settings only once they were read
    bool m_interruptWindowVisible = true;
    bool m_framePlaced = false;
    // A second after the typing stops, the unsaved text goes into its task's recovery copy.
    QTimer *m_recoveryDelay = nullptr;
};

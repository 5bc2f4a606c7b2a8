// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/windowservices.h"

#include <QMainWindow>
#include <memory>

class RunCountdown;
class TabControl;
class TaskDocument;
class TaskRun;
class UpDown;
class QAction;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QShortcut;
class QStatusBar;
class QTimer;

// The task editor: a tab for each task of the task folder, the selected task's text, the
// options, and a run of the selected task started from here.
class EditorWindow : public QMainWindow
{
    Q_OBJECT
public:
    // Creating the window is its start-up: it reads the settings and the task folder.
    explicit EditorWindow(const WindowServices &services);
    ~EditorWindow() override;

    TaskRun &run() { return *m_run; }

    // The editor's text as its task's text holds it: lines joined by '\n', every other character
    // as it was given, a no-break space or a lone CR among them.
    QString memoText() const;
    void setMemoText(const QString &text);
    // The editor's text as bytes in the encoding its task was read in, and back.
    QByteArray memoBytes() const;
    void setMemoBytes(const QByteArray &bytes);
    // The editor's line count: a last empty line after a final line break does not count.
    int memoLineCount() const;

    // Writes the selected task's text to its file when it was edited; loads it afresh.
    void saveSelectedTask();
    void showSelectedTask();

    // Brings the status bar's countdown up to date: the next item of a run, or the automatic
    // start. Its own tick calls it as each second ends, the run's signals as they come.
    void showCountdown();
    RunCountdown &countdown() { return *m_runCountdown; }

    // The end of the session (a logout, a shutdown, SIGTERM): nobody is there to answer a box.
    // The unsaved text goes into its recovery copy at once, the boxes that are up go, and the
    // window closes with its save where that works, without it where not.
    void endSession();

    // The session manager's request to save before the session ends (a logout), which another
    // program may still cancel: the text and the options are saved and the window stays, until
    // endSession(). A save that fails leaves the text in its recovery copy, which the next start
    // shows. Its error box is shown only where allowsErrorInteraction() answers true, asked before
    // any box; the answer then is false, for the session to stay while the user sees to it.
    bool commitSession(const std::function<bool()> &allowsErrorInteraction);

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Texts that the description and the handlers share.
    static QString idleCaption() { return tr("运行!"); }
    static QString runningCaption() { return tr("停止!"); }
    static QString noTasksText() { return tr("没有找到任何定制的任务"); }
    static QString authorName() { return tr("Tempoly 开发组"); }
    // The About box's contact details.
    static QString homePage() { return QStringLiteral("https://example.org/"); }
    static QString mailAddress() { return QStringLiteral("dev@example.org"); }
    // The window's designed outer size and place, at 96 dots per inch.
    static constexpr QRect designedFrame { 207, 140, 519, 363 };
    // The designed frame, grown where the texts of the interface need more room than the
    // design's Chinese.
    QRect m_frame = designedFrame;

    void createControls();
    void createMenu();
    QSize growForTexts();
    void updateAutoRunName();
    void placeInDesignedFrame();
    void startEditor();
    void saveSettings();
    void runFinished();

    // Commands.
    void runOrStop();
    void exitProgram();
    void addTask();
    void deleteTask();
    void checkTask();
    void organizeLoginItems();
    void showTakenTask(const QByteArray &path);
    void writeMail();
    void openHomePage();
    void leaveSelectedTask();
    void autoRun();
    void autoRunBoxClicked();
    void showAutoRunDelay();
    void launchNextItem();

    void loadSelectedTask();
    QByteArray selectedTaskPath() const;
    QByteArray selectedTaskName() const;
    void addTaskTab(const QByteArray &name);
    bool hasTasks() const;
    // The look of a run started from here, from Run until Stop: the button says Stop, and the
    // text, the Exit button and the tabs wait. It is the look and not the run: it stays when
    // the run could not start.
    void setRunningLook(bool running);
    // The run commands and the countdown, after the run or the automatic start changed.
    void showRunState();
    // A notice of the selected task (its text restored) in the status panel: it stays until the
    // next edit or change of task, with the hints beside it.
    void showNotice(const QString &text);
    void clearNotice();

    void memoEdited();
    void showRestoredNotice(bool fileChanged);

    // The edge of every event: runs a handler and shows an Error it raises in the error box.
    // Answers whether the handler ran to its end.
    bool edge(const std::function<void()> &handler);
    // A handler as the callback of a signal or timer: it runs at the edge of its event.
    auto atEdge(void (EditorWindow::*handler)())
    {
        return [this, handler] { edge([this, handler] { (this->*handler)(); }); };
    }

    WindowServices m_services;
    Timer &m_autoRunTimer;
    std::unique_ptr<TaskRun> m_run;
    // The selected task's text, or before there is any task, the folder's.
    std::unique_ptr<TaskDocument> m_document;
    RunCountdown *m_runCountdown = nullptr;
    // Whether the running look is on, from Run until Stop.
    bool m_showsRunningLook = false;
    // A close whose save failed: the next close goes ahead without the save.
    bool m_closeSaveFailed = false;
    bool m_settingsRead = false; // a close writes the settings only once they were read
    bool m_framePlaced = false;
    // The editor's text set by the program, not typed: no change to copy.
    bool m_settingText = false;
    // endSession() was called: no box is shown any more.
    bool m_sessionEnding = false;
    bool m_closed = false;
    QString m_notice;
    QList<QShortcut *> m_enterKeys;
    QAction *m_nextItemAction = nullptr;
    QAction *m_checkAction = nullptr;

    // The controls; their objectNames are the design's.
    QWidget *m_sidePanel = nullptr;
    QFrame *m_leftStrip = nullptr;
    QGroupBox *m_aboutBox = nullptr;
    QLabel *m_notesLabel = nullptr;
    QLabel *m_creditLabel = nullptr;
    QLabel *m_homePageLink = nullptr;
    QLabel *m_mailLink = nullptr;
    QCheckBox *m_exitAfterRunBox = nullptr;
    QCheckBox *m_minimizeOnRunBox = nullptr;
    QCheckBox *m_autoRunBox = nullptr;
    QLabel *m_autoRunDelayLabel = nullptr;
    QCheckBox *m_showRunWindowBox = nullptr;
    QLineEdit *m_autoRunDelayEdit = nullptr;
    UpDown *m_autoRunDelayArrows = nullptr;
    QPushButton *m_runButton = nullptr;
    QPushButton *m_exitButton = nullptr;
    TabControl *m_tasks = nullptr;
    QPlainTextEdit *m_editor = nullptr;
    QStatusBar *m_statusBar = nullptr;
    QLabel *m_statusText = nullptr;
    QLabel *m_hintText = nullptr;
    QLabel *m_countdown = nullptr;
};

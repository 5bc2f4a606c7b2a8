#pragma once

#include <QString>
#include <functional>

// The application object: its title (the caption of message and error boxes) and the way the
// program ends outside the main window's close.
class TApplication
{
public:
    QString Title = QStringLiteral("Tempoly");

    // Ends the program: the message loop stops, or does not start.
    void Terminate();
    bool Terminated() const { return m_terminated; }

    // What ending the program does to the message loop; the program entry sets it.
    std::function<void()> onTerminate;

private:
    bool m_terminated = false;
};

extern TApplication Application;

#include "support/formrig.h"

void FormRig::create(const QByteArrayList &arguments)
{
    Application = TApplication();
    FormServices services;
    services.taskFolder = &testTaskFolder();
    services.dialogs = &dialogs;
    services.launcher = &launcher;
    services.openLink = [this](const QByteArray &link) { links.append(link); };
    services.timer1 = &timer1;
    services.timer2 = &timer2;
    services.registerFileType = [this] { registerFileType(); };
    services.windowsGetFrames = &platformFramesWindows;
    services.recovery = &recovery;
    form = std::make_unique<TForm1>(arguments, services);
}

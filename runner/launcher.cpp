#include "runner/launcher.h"

#include "platform/shell.h"
#include "platform/xdg.h"
#include "storage/textcodec.h"

namespace {

// Only a to z are upper-cased: no other byte can turn into part of "HTTP://".
bool isWebAddress(const QByteArray &target)
{
    static constexpr char prefix[] = "HTTP://";
    constexpr qsizetype length = sizeof prefix - 1;
    if (target.size() < length)
        return false;
    for (qsizetype i = 0; i < length; ++i) {
        char c = target.at(i);
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c != prefix[i])
            return false;
    }
    return true;
}

// The forms a target is read in, each built on the one before, for as long as it names nothing:
// as written; without its trailing blanks (spaces and tabs, which copy and paste leaves and which
// Windows drops from file names); without one pair of double quotes around it all (as paths with
// spaces are written there); with a leading "~/" as the home folder. Nothing else is expanded.
QByteArrayList readings(const QByteArray &target)
{
    QByteArrayList forms { target };
    QByteArray form = target;
    qsizetype end = form.size();
    while (end > 0 && (form.at(end - 1) == ' ' || form.at(end - 1) == '\t'))
        --end;
    form.truncate(end);
    forms.append(form);
    if (form.size() >= 2 && form.startsWith('"') && form.endsWith('"')) {
        form = form.mid(1, form.size() - 2);
        forms.append(form);
    }
    const QByteArray home = Xdg::homeFolder();
    if (form.startsWith("~/") && !home.isEmpty())
        forms.append(home + form.mid(1));
    return forms;
}

} // namespace

void LaunchTarget(const QByteArray &target)
{
    // Names on this system's disks and the arguments programs take are UTF-8, while older task
    // files hold their targets in code page 936. A target that is not UTF-8 goes in the form the
    // editor shows it in, unless it names something as it stands (a file with a legacy name).
    // A web address never names a file, and one in code page 936 reaches no page as it stands.
    if (isWebAddress(target)) {
        Shell::openInBrowser(taskBytesAsUtf8(target));
        return;
    }
    const QByteArrayList forms = readings(target);
    for (qsizetype i = 0; i < forms.size(); ++i) {
        const QByteArray &form = forms.at(i);
        if (i > 0 && form == forms.at(i - 1))
            continue;
        if (Shell::findsTarget(form)) {
            Shell::openDefault(form);
            return;
        }
        if (!QByteArrayView(form).isValidUtf8()) {
            const QByteArray utf8 = taskBytesAsUtf8(form);
            if (Shell::findsTarget(utf8)) {
                Shell::openDefault(utf8);
                return;
            }
        }
    }
    // A name of nothing in any form: a URI, or nothing at all, as the opener decides.
    Shell::openDefault(taskBytesAsUtf8(target));
}

#include "runner/launcher.h"

#include "platform/shell.h"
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

} // namespace

void LaunchTarget(const QByteArray &target)
{
    // Names on this system's disks and the arguments programs take are UTF-8, while older task
    // files hold their targets in code page 936. A target that is not UTF-8 goes in the form the
    // editor shows it in, unless it names something as it stands (a file with a legacy name).
    // A web address never names a file, and one in code page 936 reaches no page as it stands.
    if (isWebAddress(target))
        Shell::openInBrowser(taskBytesAsUtf8(target));
    else if (QByteArrayView(target).isValidUtf8() || Shell::findsTarget(target))
        Shell::openDefault(target);
    else
        Shell::openDefault(taskBytesAsUtf8(target));
}

#include "runner/launcher.h"

#include "platform/shell.h"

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
    if (isWebAddress(target))
        Shell::openInBrowser(target);
    else
        Shell::openDefault(target);
}

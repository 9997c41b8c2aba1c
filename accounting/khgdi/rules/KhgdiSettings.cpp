/*
 * Turns window commands into the words of the status bar and the stored placement texts into a
 * checked placement. The functions keep no state and touch no window, so their results depend on
 * the arguments alone.
 */
#include "accounting/khgdi/rules/KhgdiSettings.h"

namespace kh::khgdi {

QString sysCommandText(SysCommand command)
{
    switch (command) {
    case SysCommand::Size:
        return QStringLiteral("Size");
    case SysCommand::Move:
        return QStringLiteral("Move");
    case SysCommand::Minimize:
        return QStringLiteral("Icon");
    case SysCommand::Maximize:
        return QStringLiteral("Zoome");
    case SysCommand::Close:
        return QStringLiteral("Close");
    case SysCommand::Restore:
        break;
    }
    return QString();
}

bool repaintsAfter(SysCommand command)
{
    return command == SysCommand::Minimize || command == SysCommand::Restore;
}

std::optional<Placement> placementFrom(const QString& left, const QString& top, const QString& width,
                                       const QString& height, const QString& state)
{
    // toInt clears its flag for empty or non-numeric text, so one bad number of the four drops the
    // whole placement.
    bool ok[4] = {};
    Placement p;
    p.left = left.trimmed().toInt(&ok[0]);
    p.top = top.trimmed().toInt(&ok[1]);
    p.width = width.trimmed().toInt(&ok[2]);
    p.height = height.trimmed().toInt(&ok[3]);
    for (bool b : ok)
        if (!b)
            return std::nullopt;
    if (p.width < 1 || p.height < 1)
        return std::nullopt;
    // Another or empty state text means not maximised; it does not reject the placement.
    p.maximized = state.trimmed().compare(QLatin1String("Maximized"), Qt::CaseInsensitive) == 0;
    return p;
}

} // namespace kh::khgdi

/*
 * Builds the program's global modules in two steps. dataModuleSlots pairs the fixed name list with
 * the factories the caller passes in, and createDataModules walks those pairs and constructs one
 * object per slot. The name list alone sets the order, because the hash of factories has none.
 */
#include "core/ui/DataModuleStart.h"

#include "core/ui/UiServices.h"

#include <QHash>

namespace kh {

const QStringList& dataModuleClassNames()
{
    static const QStringList names = {
        QStringLiteral("TDM_DB"),       QStringLiteral("TDMSTAMM"),     QStringLiteral("TDMGLOBAL"),
        QStringLiteral("TDMBelegEK"),   QStringLiteral("TDMBelegVK"),   QStringLiteral("TDMPOS"),
        QStringLiteral("TDMREPORT"),    QStringLiteral("TDMSAMMEL"),    QStringLiteral("TDMOP"),
        QStringLiteral("TDMLAGER"),     QStringLiteral("TDMWANDELN"),   QStringLiteral("TDMQUERY"),
        QStringLiteral("TDMADRART"),    QStringLiteral("TDMBELEG"),     QStringLiteral("TDMSAMMELEK"),
        QStringLiteral("TDMBASIS"),     QStringLiteral("TDMLAGERST"),   QStringLiteral("TDMAUFTRAG"),
        QStringLiteral("TDMKLUMSATZ"),  QStringLiteral("TDMBESTAND"),   QStringLiteral("TDMSTATISTIK"),
        QStringLiteral("TDMREORG"),     QStringLiteral("TDMSUCHEN"),    QStringLiteral("TDMTGSTAT"),
        QStringLiteral("TDMSTDRUCK"),   QStringLiteral("TDMAUFAB"),     QStringLiteral("TDMPROCS"),
        QStringLiteral("TDMSMTP"),      QStringLiteral("TDMGRID"),      QStringLiteral("TDMABSCHLUSS"),
        QStringLiteral("TDMCHECK"),
    };
    return names;
}

std::vector<DataModuleSlot> dataModuleSlots(
    const QHash<QString, std::function<QObject*(QObject*)>>& factories)
{
    std::vector<DataModuleSlot> order;
    // A name without a factory gets an empty function, which createDataModules turns into a plain
    // QObject. A factory stored under a name that is not in the list is ignored.
    for (const QString& name : dataModuleClassNames())
        order.push_back({name, factories.value(name)});
    return order;
}

QList<QObject*> createDataModules(QObject* owner, const std::vector<DataModuleSlot>& order)
{
    QList<QObject*> modules;
    for (const DataModuleSlot& slot : order) {
        // Each creation runs separately. One that throws does not reach the append, so the result
        // can be shorter than the order and must not be indexed by slot.
        runTagged(QString(), [&] {
            QObject* module = slot.create ? slot.create(owner) : new QObject(owner);
            // A name set by the factory wins; otherwise the leading letter is dropped, so "TDM_DB"
            // becomes "DM_DB".
            if (module->objectName().isEmpty())
                module->setObjectName(slot.className.mid(1));
            modules << module;
        });
    }
    return modules;
}

} // namespace kh

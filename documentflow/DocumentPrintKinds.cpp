/*
 * Finds a document's print form in a fixed table, lists the template files that fit it and builds
 * its archive name. The mask found by belegDruckArt can go straight into belegFormulare, which
 * also takes in a preset file outside that mask. The archive name is joined from its arguments and
 * needs no table row.
 */
#include "documentflow/DocumentPrintKinds.h"

#include "core/report/TemplateStore.h"

#include <QFileInfo>

namespace kh {

BelegDruckArt belegDruckArt(const QString& richtung, const QString& art)
{
    struct Row
    {
        const char* richtung;
        const char* art;
        const char* maske;
        const char* key;
        const char* titel;
    };
    static const Row rows[] = {
        {"V", "N", "VKN*.rtm", "FO_VKAN", "VK-Angebot"},
        {"V", "F", "VKA*.rtm", "FO_VKAU", ""},
        {"V", "L", "VKL*.rtm", "FO_VKLI", "VK-Lieferschein"},
        {"V", "R", "VKR*.rtm", "FO_VKRE", "VK-Rechnung"},
        {"V", "G", "VKG*.rtm", "FO_VKGU", "VK-Gutschrift"},
        {"V", "K", "VKK*.rtm", "FO_VKRK", "VK-Reklamation"},
        {"E", "B", "EKB*.rtm", "FO_EKBE", "EK-Bestellung"},
        {"E", "L", "EKL*.rtm", "FO_EKLI", "EK-Lieferschein"},
        {"E", "R", "EKR*.rtm", "FO_EKRE", "EK-Rechnung"},
        {"E", "G", "EKG*.rtm", "FO_EKGU", "EK-Gutschrift"},
        {"E", "K", "EKK*.rtm", "", ""},
    };
    for (const Row& r : rows) {
        if (richtung == QLatin1String(r.richtung) && art == QLatin1String(r.art))
            return {QString::fromLatin1(r.maske), QString::fromLatin1(r.key), QString::fromUtf8(r.titel)};
    }
    // A pair without a row, such as E with N, gets the catch-all mask and no form key.
    return {QStringLiteral("*.*"), QString(), QString()};
}

QStringList belegFormulare(const QString& reportDir, const QString& maske, const QString& presetFile)
{
    QStringList names = report::listTemplates(reportDir, maske);
    const QString preset = presetFile.trimmed();
    // Case is ignored, so a preset "vkl1.rtm" is not listed again beside "VKL1.rtm".
    if (!preset.isEmpty() && !names.contains(preset, Qt::CaseInsensitive)) {
        const QString path = report::templatePath(reportDir, preset);
        if (!path.isEmpty() && QFileInfo(path).isFile()) {
            names << preset;
            // The preset was appended at the end, so the list is sorted again.
            names.sort(Qt::CaseInsensitive);
        }
    }
    return names;
}

QString archivName(const QString& richtung, const QString& art, const QString& nummer)
{
    return richtung + art + QLatin1Char('_') + nummer;
}

} // namespace kh

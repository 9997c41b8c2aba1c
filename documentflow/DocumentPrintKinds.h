#pragma once
// Which templates a document prints with: per direction and type the file
// mask of its templates in REPORTS, the print-form key of its preset
// (code-list rows "FO") and the caption of the template designer.

#include <QString>
#include <QStringList>

namespace kh {

struct BelegDruckArt
{
    QString maske;          // "VKL*.rtm"; "*.*" for a kind without templates of its own
    QString formularKey;    // "FO_VKLI"; empty: the kind has no print form
    QString designerTitel;  // empty: the designer keeps its caption
};

// The kind of direction ("V"/"E") and type ("N", "F", "L", "R", "G", "K", "B").
BelegDruckArt belegDruckArt(const QString& richtung, const QString& art);

// The templates the dialog lists: the file names in reportDir matching the
// mask, sorted by name, and the preset's file (when it exists in reportDir
// and its name misses the mask) so that the configured template can be chosen.
QStringList belegFormulare(const QString& reportDir, const QString& maske, const QString& presetFile = {});

// The archive name of a document: direction + type + "_" + number ("VL_4711").
QString archivName(const QString& richtung, const QString& art, const QString& nummer);

} // namespace kh

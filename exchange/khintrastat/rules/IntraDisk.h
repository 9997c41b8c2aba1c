#pragma once
// The 128-character declaration files of one month: one file of arrivals and
// one of dispatches, named after their material numbers (".ASC"), Windows-1252
// with CR LF, one line per row of the monthly view. Every field has a field
// number that names its conversion rule; both line kinds are field tables of
// the shared record layout.
//
// A conversion that fails (a month or year not numeric, a country code not of
// two letters, a commodity code or a field of the wrong width, a field number
// without a rule, an amount that is no number) shows its message and sets the
// error flag: the direction then writes no file at all (never one with a gap
// or shifted columns) and nothing is copied. The lines of a direction go to
// the file in one buffered write.

#include "core/base/Currency.h"
#include "core/base/RecordLayout.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <functional>

namespace kh::khintrastat {

// The declaration parameter row (KHBASIS 'IST' / '1'): KH_A1 .. KH_A11.
struct IntraParameter
{
    std::array<QString, 12> a; // a[1] .. a[11]; a[0] unused
    QString& A(int n) { return a[size_t(n)]; }
    const QString& A(int n) const { return a[size_t(n)]; }
};

// One row of a monthly view (or of the document lines behind it).
struct IntraZeile
{
    QString kz;             // the view's first column ("E"/"V")
    QVariant monat, jahr;
    QString land, uLand, uRegion, warenNummer, bezeichnung;
    QVariant gewicht, gesamtbetrag;
};

enum TransferKind { Einkauf = 1, Verkauf = 2 };

// The field numbers of a line kind with their positions and widths.
struct DiskField
{
    int nr;
    int position;
    int width;
};
const QList<DiskField>& diskFields(int kind);
// The record layout of a line kind (fields named by their numbers).
const RecordLayout& diskLayout(int kind);

class IntraDisk
{
public:
    // Messages: error boxes, notices, protocol lines. Unset ones go nowhere.
    std::function<void(const QString&)> fehler;
    std::function<void(const QString&)> protokoll;

    bool fehlerFlag = false;

    // Every parameter a declaration needs, in the order they are asked for;
    // the first missing one shows its message. Both material numbers are
    // needed whatever directions are wanted.
    bool PCheckParameter(const IntraParameter& p);

    // Converts one field by its number; false (message, error flag) when it
    // cannot be filled. Does nothing while the error flag is set.
    bool FCopyField(int nr, const QString& source, int width, QString& target);
    // The column's number as a whole number right-aligned in width.
    bool ReplaceKommaWithPoint(const QString& source, int width, QString& target, qint64* value = nullptr);
    static QString PFormatLfdNr(int n);
    // One line of a row; false on the error flag.
    bool PCreateStrBuffer(int kind, const IntraZeile& row, const IntraParameter& p, int lfdNr, QString& line);

    // One direction's run over its view's rows into path (Windows-1252,
    // CR LF). Without rows an empty file. No file (and the error flag) when
    // a line cannot be built or the file cannot be written.
    struct Lauf
    {
        bool gelaufen = false;       // the direction was run at all
        bool keineGueltigen = false; // the view's first row was not valid
        bool datei = false;          // the file stands
        int zeilen = 0;
        Currency rechnungswert, statWert;
    };
    Lauf exportRichtung(int kind, const QList<IntraZeile>& rows, const IntraParameter& p, const QString& path);

    // Copies the direction's file to the output directory; a target equal
    // to the source directory copies nothing. A target without room for the
    // file is refused with the size message.
    bool PCopyToDisk(const QString& sourceDir, const QString& targetDir, const QString& materialNr,
                     const QString& label);

    // "<month>.20<yy>" of the last line built.
    const QString& anmeldeMonat() const { return m_anmeldeMonat; }

    // The whole "Ausgabedatei erzeugen": both wanted directions written to
    // dataDir and copied to outDir. Returns the status text for the dialog.
    struct Ausgabe
    {
        Lauf einkauf, verkauf;
        QString status;
        bool erzeugt = false;  // the button ran (flag for the cover sheet)
    };
    Ausgabe ausgabeErzeugen(bool mitEinkauf, bool mitVerkauf, const QList<IntraZeile>* einkauf,
                            const QList<IntraZeile>* verkauf, const IntraParameter& p, const QString& dataDir,
                            const QString& outDir);

    // The values of a cover sheet (the report's value row).
    struct Begleitzettel
    {
        QString EKoderVK, GesamtREWert, GesamtStatWert, MaterialNummer, AnmeldeMonat, AnzahlSaetze;
    };
    static Begleitzettel begleitzettel(const QString& label, const QString& monat, const QString& materialNr,
                                       const Lauf& lauf);

    // Free space of a target; tests replace it.
    std::function<qint64(const QString& dir)> freierPlatz;

private:
    // A line kind with every field that is the same on all lines already in
    // place; the row's fields are filled per line.
    struct Vorlage
    {
        int kind = 0;
        QString zeile;
        QList<DiskField> zeilenFelder;
    };
    bool vorlage(int kind, const IntraParameter& p, Vorlage& v);
    // betrag: the line's invoice amount as written.
    bool zeileBauen(const Vorlage& v, const IntraZeile& row, const IntraParameter& p, int lfdNr, QString& line,
                    qint64* betrag = nullptr);
    bool FehlerGesetzt() const { return fehlerFlag; }
    void fail(const QString& text);
    QString m_anmeldeMonat, m_monat, m_jahr, m_monatZeile;
};

} // namespace kh::khintrastat

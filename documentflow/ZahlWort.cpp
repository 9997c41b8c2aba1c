#include "documentflow/ZahlWort.h"

#include "core/base/Codepage.h"
#include "core/base/DwFiles.h"
#include "core/base/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <memory>

namespace kh {

namespace {

const QString kAbschnitt = QStringLiteral("ZAHL");

// Collects the words of one number; remembers when a needed word is empty.
class Woerter
{
public:
    explicit Woerter(const ZahlWortTabelle& tabelle) : m_tabelle(tabelle) {}

    void add(int key)
    {
        const QString w = m_tabelle.wort(QString::number(key)).trimmed();
        if (w.isEmpty())
            m_luecke = true;
        else
            m_teile << w;
    }

    // Hundreds, tens and ones of a group 1..999; 10..19 is one word.
    void gruppe(int g)
    {
        const int h = g / 100, z = (g / 10) % 10, e = g % 10;
        if (h)
            add(h * 100);
        if (z == 1) {
            add(10 + e);
            return;
        }
        if (z)
            add(z * 10);
        if (e)
            add(e);
    }

    bool luecke() const { return m_luecke; }
    QString text() const { return m_teile.join(u' '); }

private:
    const ZahlWortTabelle& m_tabelle;
    QStringList m_teile;
    bool m_luecke = false;
};

// The grammatical number a group value asks of the following noun:
// 1 singular, 2 the form after 2-4 (but not 12-14), 5 the genitive plural.
int form(int g)
{
    if (g == 1)
        return 1;
    const int e = g % 10, ze = g % 100;
    return (e >= 2 && e <= 4 && !(ze >= 12 && ze <= 14)) ? 2 : 5;
}

} // namespace

const QStringList& ZahlWortTabelle::Schluessel()
{
    static const QStringList keys = [] {
        QStringList k;
        for (int i = 1; i <= 19; ++i)
            k << QString::number(i);
        for (int i = 20; i <= 90; i += 10)
            k << QString::number(i);
        for (int i = 100; i <= 900; i += 100)
            k << QString::number(i);
        k << QStringLiteral("1000") << QStringLiteral("4000") << QStringLiteral("5000")
          << QStringLiteral("1000000") << QStringLiteral("2000000") << QStringLiteral("5000000");
        return k;
    }();
    return keys;
}

bool ZahlWortTabelle::LadenZahlWortINI(const QString& path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    const IniFile ini = IniFile::fromText(decodeUtf8Or(file.readAll(), Codepage::Windows1250));
    for (const QString& key : Schluessel())
        m_worte.insert(key, ini.readString(kAbschnitt, key));
    return true;
}

QString ZahlWortTabelle::GetZahlwort_POL(Currency amount) const
{
    std::int64_t raw = amount.rounded(2).raw();
    if (raw < 0)
        raw = -raw;
    const std::int64_t cents = raw / (Currency::Scale / 100);
    const std::int64_t whole = cents / 100;
    if (whole < 1 || whole >= 1000000000)
        return {};

    const int mio = static_cast<int>(whole / 1000000);
    const int tsd = static_cast<int>((whole / 1000) % 1000);
    const int rest = static_cast<int>(whole % 1000);
    Woerter w(*this);
    if (mio) {
        w.gruppe(mio);
        const int f = form(mio);
        w.add(f == 1 ? 1000000 : f == 2 ? 2000000 : 5000000);
    }
    if (tsd) {
        // A bare thousand is the noun alone; after millions it is counted.
        if (tsd > 1 || mio)
            w.gruppe(tsd);
        const int f = form(tsd);
        w.add(f == 1 ? 1000 : f == 2 ? 4000 : 5000);
    }
    if (rest)
        w.gruppe(rest);
    if (w.luecke())
        return QStringLiteral("***");

    QString text = w.text();
    if (const int c = static_cast<int>(cents % 100))
        text += QStringLiteral(" %1/100").arg(c, 2, 10, QChar(u'0'));
    return text;
}

QString ZahlWortDatei(const QString& programmVerzeichnis)
{
    return resolvePathNoCase(programmVerzeichnis, QStringLiteral("ZW_POLEN.INI"));
}

const ZahlWortTabelle* geladeneZahlWorte(const QString& programmVerzeichnis)
{
    // Every Polish document asks for its words; the file does not change
    // while the program runs, so it is read by the first document that finds it.
    static QMutex mutex;
    static QHash<QString, std::shared_ptr<const ZahlWortTabelle>> geladen;
    const QMutexLocker lock(&mutex);
    const QString key = QDir::cleanPath(QFileInfo(programmVerzeichnis).absoluteFilePath());
    auto it = geladen.find(key);
    if (it == geladen.end()) {
        auto tabelle = std::make_shared<ZahlWortTabelle>();
        if (!tabelle->LadenZahlWortINI(ZahlWortDatei(programmVerzeichnis)))
            return nullptr;
        it = geladen.insert(key, std::move(tabelle));
    }
    return it->get();
}

QString BruttoZahlwort(const QString& sprachCode, const QString& programmVerzeichnis, Currency brutto)
{
    const QString keine = QStringLiteral("***");
    if (sprachCode.trimmed() != QStringLiteral("PLK"))
        return keine;
    const ZahlWortTabelle* tabelle = geladeneZahlWorte(programmVerzeichnis);
    if (!tabelle)
        return keine;
    const QString text = tabelle->GetZahlwort_POL(brutto);
    return text.isEmpty() ? keine : text.left(BruttoZahlwortLaenge);
}

} // namespace kh

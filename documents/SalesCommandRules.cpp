/*
 * These functions turn a document type, a rule context or a line's values into switches,
 * permissions and texts. Each result depends on the arguments alone; no dataset is read and
 * nothing is remembered between calls. Type and kind letters are upper-cased before they are
 * compared, so small letters match as well.
 */
#include "documents/SalesCommandRules.h"

namespace kh {

VKTypSchalter vkTypSchalter(const DocumentRulesContext& c)
{
    const QChar t = c.belegArt.toUpper();
    const bool r = t == u'R', l = t == u'L', g = t == u'G', k = t == u'K', n = t == u'N';
    VKTypSchalter s;
    s.kopie = (r && !c.barverkauf) || l || g;
    s.zahlung = r || g;
    s.pfand = r;
    s.op = !n;
    s.auftrag = r || l;
    s.archiv = l || r;
    // N needs AngebotPartie on top of Partien; without Partien no type gets the switch.
    s.partie = c.ekOption(EkOpt::Partien) && (!n || c.vkOption(VkOpt::AngebotPartie));
    s.reklamationGruppe = k || g;
    s.belegZusatz = r || g || k;
    s.frachtcheck = !c.vkOption(VkOpt::FrachtkennungAus);
    s.zusatztexte = g || r;
    s.frachtkosten = r;
    s.auftragMenue = r;
    s.reklamation = k;
    return s;
}

VKZusatzPruefung vkZusatzPruefen(QChar art, QChar typ, qint64 urauftrag)
{
    const QChar a = art.toUpper();
    const QChar t = typ.toUpper();
    if (a == u'Z')
        return {true, {}};
    // Kind F ignores the document type: an order number of 0 or below is refused, and only this
    // refusal carries a message.
    if (a == u'F') {
        if (urauftrag > 0)
            return {true, {}};
        return {false, QStringLiteral("keine Auftrag vorhanden !")};
    }
    if (a == u'R')
        return {t == u'G' || t == u'K', {}};
    return {false, {}};
}

QString vkUrbelegDatei(qint64 urbeleg)
{
    return QStringLiteral("VL_%1.pdf").arg(urbeleg);
}

QString vkUrbelegFehlt(qint64 urbeleg)
{
    return QStringLiteral("VL_%1.pdf ArchiveFile nicht gefunden").arg(urbeleg);
}

bool vkFrachtRot(const QString& posart, double dsdfakt)
{
    return posart.trimmed().toUpper() == u"A" && dsdfakt == 0.0;
}

} // namespace kh

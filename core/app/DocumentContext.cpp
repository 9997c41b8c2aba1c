/*
 * Decides whether a new document books stock and keeps that answer with the direction, kind and
 * cash-sale flag it was made for. keptStockFlag reuses the answer while all three still match and
 * otherwise has decideStockFlag work it out and store it again. A prompt can therefore appear
 * during either call, but not while the kept answer still fits.
 */
#include "core/app/DocumentContext.h"

#include "core/app/ParameterValues.h"
#include "core/app/Prompts.h"

namespace kh {

void SetBelegArt(DocumentContext& context, const QString& richtung, const QString& art)
{
    context.richtung = richtung.isEmpty() ? QChar() : richtung.at(0);
    context.art = art.isEmpty() ? QChar() : art.at(0);
}

QString complaintStockQuestion()
{
    return QStringLiteral("Möchten Sie die Reklamation mit Bestandsänderung erfassen? \n\n"
                          "Wenn nicht, werden keine Bestände verbucht. Umsatzzahlen hingegen werden verbucht.");
}

bool SetBELagerKennzeichen(const DocumentContext& context, const QString& vkOptionen)
{
    bool bucht = true;
    // Later tests overrule earlier ones: for a cash sale of kind F, option 67 is read first, yet
    // option 69 decides.
    if (context.art == u'K')
        bucht = prompts().show(PromptKind::Confirmation, QStringLiteral("Reklamationsbearbeitung"),
                               complaintStockQuestion(), PromptYes | PromptNo)
            == PromptYes;
    if (context.barverkauf)
        bucht = optionChar(vkOptionen, 67) == u'0';
    if (context.art == u'N')
        bucht = false;
    else if (context.art == u'F')
        bucht = optionOn(vkOptionen, 69);
    return bucht;
}

bool decideStockFlag(DocumentContext& context, const QString& vkOptionen)
{
    context.lagerwirksam = SetBELagerKennzeichen(context, vkOptionen);
    context.lagerwirksamRichtung = context.richtung;
    // A missing kind is stored as a blank, because null is reserved for "nothing decided yet", the
    // state clear() restores. keptStockFlag has to map it the same way, or a document without a
    // kind would be decided anew each time.
    context.lagerwirksamArt = context.art.isNull() ? QChar(u' ') : context.art;
    context.lagerwirksamBarverkauf = context.barverkauf;
    return context.lagerwirksam;
}

bool keptStockFlag(DocumentContext& context, const QString& vkOptionen)
{
    const QChar art = context.art.isNull() ? QChar(u' ') : context.art;
    if (context.lagerwirksamRichtung != context.richtung || context.lagerwirksamArt != art
        || context.lagerwirksamBarverkauf != context.barverkauf)
        return decideStockFlag(context, vkOptionen);
    return context.lagerwirksam;
}

bool CheckBelegdatum(const QDate& belegDatum, const QDate& abgBis)
{
    // Without a closing date nothing is closed yet.
    if (!abgBis.isValid())
        return true;
    // The closing date itself still passes; an invalid document date fails once a closing date
    // exists.
    return belegDatum.isValid() && belegDatum >= abgBis;
}

} // namespace kh

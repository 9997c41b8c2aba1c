#pragma once
// German texts for the database errors the user most often meets while
// saving a record; every other error is shown with its own text.

#include <QString>

#include <exception>

namespace kh {

// The text for a database error code: the five known codes have their own
// texts, any other code shows the database's own text.
QString adsErrorText(int code, const QString& databaseText);

// The text that ShowADSError shows for an error: for a database error the
// text of its code, for any other error its own message.
QString adsErrorText(const std::exception& error);

// Shows that text in a modal error box with an OK button.
void ShowADSError(const std::exception& error);

} // namespace kh

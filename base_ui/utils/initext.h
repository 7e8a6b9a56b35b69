#pragma once
// Reading a value from an INI file's bytes as the settings layer reads its INI
// format, except that an unquoted comma is part of the value. Any thread.
#include <QByteArray>
#include <QString>
#include <QVariant>

class QTextCodec;

namespace IniText {

// The value of path (group "/" key) in an INI file's bytes; the last line that
// sets it wins. A null codec takes each byte as one character, unless a UTF-8
// byte-order mark names UTF-8. False when the file does not set it.
bool FindValue(const QByteArray& data, const QString& path, QTextCodec* codec, QVariant* value);

} // namespace IniText

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace wendle::platform {

// File names as the file system holds them: bytes, mostly UTF-8 but not always (a listing
// copied from an old share may be named in Latin-1). A name is decoded so that it encodes
// back to the same bytes: each byte that is not part of valid UTF-8 becomes a lone
// surrogate U+DC80..U+DCFF, which no valid name decodes to. Such a name opens the file it
// came from, and is shown with a replacement character in each undecodable byte's place.

// The name of those bytes; encodeFileName gives them back.
QString decodeFileName(QByteArrayView bytes);
// The bytes of the name to hand to the system.
QByteArray encodeFileName(const QString& name);
// True when the name holds an undecodable byte.
bool hasUndecodableBytes(const QString& name);
// The name fit to show: each undecodable byte as U+FFFD.
QString displayFileName(const QString& name);
// The name with each undecodable byte written "\xNN" (lower-case hex); everything else as
// it is. For TSV and CSV, where the byte must still be told.
QString escapeUndecodableBytes(const QString& name);

}  // namespace wendle::platform

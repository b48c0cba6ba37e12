// Cutting one face out of a font collection: QRawFont reads only the first face of a file, so a
// collection's face n becomes a font file of its own (its header and table records, the tables
// copied after them). Pure function of the bytes; any thread.
#pragma once

#include <QByteArray>
#include <cstdint>

// The file itself when it is not a collection; face n of a collection (the last face when n is
// past the end); an empty array when the collection's header or records run past the bytes.
QByteArray singleFaceFont(const QByteArray& file, uint32_t face);

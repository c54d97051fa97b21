#pragma once
// The text of one run as the reader gathers it, turned into UTF-16 as it comes: bytes
// in the code page of their font (those of a double-byte page wait until the run goes
// on in another page or ends, since a lead byte and its trail byte may come apart),
// and UTF-16 units whose surrogate halves are paired (a half without its other half is
// shown as U+FFFD).

#include "CodePages.h"

#include <QString>
#include <QStringView>

#include <string>
#include <string_view>

namespace vizode::rtf {

class RunText {
public:
    void appendBytes(std::string_view bytes, int codePage);
    // A unit of \uN, a symbol or a special character: surrogate halves are paired.
    void appendUnit(char16_t unit);
    // Text taken as it is, after the bytes still waiting.
    void appendDecoded(QChar character)
    {
        flushBytes();
        m_text.append(character);
    }
    // Text taken as it is, where no bytes can be waiting (plain text).
    void appendPlain(QStringView text) { m_text.append(text); }
    // A high surrogate still waiting for its low half becomes U+FFFD.
    void resolveLoneSurrogate();
    void flushBytes();

    // Whether any text, byte or surrogate half is still waiting.
    bool hasPending() const
    {
        return !m_text.isEmpty() || !m_bytes.empty() || m_highSurrogate != 0;
    }
    // The run's text, with its bytes decoded and the characters a QTextDocument keeps
    // for itself replaced; the run starts empty again. A high surrogate waiting for
    // its low half stays.
    QString take();

private:
    CodePageDecoder m_decoder;
    QString m_text;
    std::string m_bytes;
    int m_bytesCodePage = 0;
    char16_t m_highSurrogate = 0;
};

} // namespace vizode::rtf

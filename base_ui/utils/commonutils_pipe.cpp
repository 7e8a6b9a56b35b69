// CommonUtils: one text message to a local server over the local socket.
#include <QString>
#include <algorithm>
#include <cstring>
#include <string>

#include "base_ui/utils/commonutils.h"
#include "foundation/exception.h"
#include "foundation/localsocketclient.h"
#include "foundation/logstream.h"
#include "platform/textconv.h"

namespace {

const std::size_t kNameBufferSize = 4096;
const unsigned int kConnectTimeoutMs = 5000;
const int kWriteAttempts = 5;
const std::uint32_t kRetryPauseMs = 500;
// ERROR_INVALID_HANDLE: the client holds no connection, so nothing left it.
const std::int32_t kErrorInvalidHandle = 6;

// The message as wide text that keeps every UTF-16 code unit: a pair becomes its
// code point, a lone surrogate stays that unit's own value (toStdWString would
// make it U+FFFD).
std::wstring WideKeepingUnits(const QString& text)
{
    std::wstring wide;
    wide.reserve(static_cast<std::size_t>(text.size()));
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            wide.push_back(static_cast<wchar_t>(QChar::surrogateToUcs4(c, text.at(i + 1))));
            ++i;
        } else {
            wide.push_back(static_cast<wchar_t>(c.unicode()));
        }
    }
    return wide;
}

// UTF-16LE, with pairs above U+FFFF; a lone surrogate leaves as the unit it is.
std::string Utf16LeUnits(const std::wstring& text)
{
    std::string bytes;
    bytes.reserve(text.size() * 2);
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c >= 0xD800 && c <= 0xDFFF) {
            bytes += platform::WideToUtf16Le(text.data() + start, i - start);
            bytes.push_back(static_cast<char>(c & 0xFF));
            bytes.push_back(static_cast<char>((c >> 8) & 0xFF));
            start = i + 1;
        }
    }
    bytes += platform::WideToUtf16Le(text.data() + start, text.size() - start);
    return bytes;
}

} // namespace

int CommonUtils::sendMessage(QString serverName, QString message)
{
    wchar_t name[kNameBufferSize];
    std::fill(name, name + kNameBufferSize, L'\0');
    const std::wstring wide = serverName.toStdWString();
    std::copy_n(wide.begin(), std::min(wide.size(), kNameBufferSize - 1), name);

    ZT_LOG_TRACE("CommonUtils::sendMessage") << "serverName:" << name;
    try {
        ZT::LocalSocket::Client client(name);
        if (client.Connect(kConnectTimeoutMs) < 0) {
            ZT_LOG_ERROR("CommonUtils::sendMessage") << "Connect " << name << " timeout.";
            return -1;
        }
        return clientWriteToServer(&client, WideKeepingUnits(message));
    } catch (ZT::SystemException& e) {
        ZT_LOG_ERROR("CommonUtils::sendMessage") << e.GetErrMsg() << ", ErrNum:" << e.GetErrNum();
        ZT_LOG_ERROR("CommonUtils::sendMessage") << "Send_Message failed.";
        return -1;
    }
}

int CommonUtils::clientWriteToServer(ZT::LocalSocket::Client* client, const std::wstring& text)
{
    ZT_LOG_TRACE("CommonUtils::clientWriteToServer") << "[write_buffer]:" << text;
    if (client == nullptr) {
        ZT_LOG_ERROR("CommonUtils::clientWriteToServer") << "Write buffer failed.";
        return -1;
    }
    const std::string bytes = Utf16LeUnits(text);
    for (int attempt = 0; attempt < kWriteAttempts; ++attempt) {
        try {
            client->Write(bytes.data(), bytes.size());
            ZT_LOG_TRACE("CommonUtils::clientWriteToServer") << "Write buffer success.";
            return 0;
        } catch (ZT::SystemException& e) {
            ZT_LOG_ERROR("CommonUtils::clientWriteToServer") << e.GetErrMsg() << ", ErrNum:" << e.GetErrNum();
            ZT_LOG_ERROR("CommonUtils::clientWriteToServer") << "Write buffer failed.";
            Sleep(kRetryPauseMs);
            // A repeat after bytes have left would hand the server a corrupt or
            // doubled message: only an attempt that cannot have sent a byte is repeated.
            const bool nothingSent = bytes.empty() || e.GetErrNum() == kErrorInvalidHandle;
            if (!nothingSent) {
                return -1;
            }
        }
    }
    return -1;
}

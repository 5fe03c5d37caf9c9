/*
 * Gives the base connector's TLS call, which always throws the TLS-unavailable error.
 */
#include "upload/Connection.h"

#include "core/Error.h"
#include "upload/UploadErrors.h"

namespace kadrix {

std::unique_ptr<Connection> Connector::ConnectTls(const std::string&, std::uint16_t, std::chrono::milliseconds) {
    throw Error(TlsUnavailableText());
}

}  // namespace kadrix

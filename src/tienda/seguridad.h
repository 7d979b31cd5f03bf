#pragma once
// Secrets kept in the settings (card-terminal tokens, mail and invoicing passwords) are stored
// protected for the user of the operating system who runs the program: AES-256-GCM under a key
// of that user's own, kept in the user's configuration folder (never in the program folder)
// with access for that user alone. A copy of the database taken to another computer or another
// account holds nothing readable.
//
// Stored form: Base64 (standard alphabet, padded) of nonce (12 bytes) + ciphertext + tag (16).

#include <QString>
#include <stdexcept>

namespace seguridad {

// The protection could not be done (no key could be read or created, the cipher failed). The
// caller stores nothing; the text tells why, never the secret nor the key.
class ErrorProteccion : public std::runtime_error
{
public:
    explicit ErrorProteccion(const QString &mensaje) : std::runtime_error(mensaje.toStdString()) {}
    QString mensaje() const { return QString::fromUtf8(what()); }
};

// The stored form of `texto`; an empty (or null) text comes back unchanged. Two protections of
// one text differ (fresh nonce each time). Throws ErrorProteccion; never returns the clear text.
QString cifrar_texto(const QString &texto);

// The clear text of a stored value. A value that is not strict Base64, does not open under this
// user's key (another user's, another computer's, a plain value of an older version) or does not
// give UTF-8 comes back unchanged. Never throws.
QString descifrar_texto(const QString &texto_guardado);

// Where the key of the current user lives: "<configuration folder>/velostra/clave_secretos",
// the folder being $XDG_CONFIG_HOME, else ~/.config. Looked up again on every call, so a change
// of the environment (tests) takes effect at once.
QString ruta_de_la_clave();

} // namespace seguridad

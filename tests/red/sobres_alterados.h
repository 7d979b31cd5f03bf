#pragma once
// Envelopes that only the token's signature can refuse: a genuine token with one bit flipped in
// its time stamp, in its IV, in its signature, and a token signed with another key's signing
// half over the right encryption half. Every one of them still decrypts to JSON (the IV's bit
// turns the payload's digit 1 into a 3), so a server that skipped the signature would take it.

#include "nucleo/fernet.h"
#include "red/sincronizacion.h"

#include <QDateTime>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

struct SobreAlterado
{
    const char *nombre;
    nlohmann::json sobre;
};

// The payload the tokens carry: its canonical text has the digit at byte 5 ({"a":1}).
inline nlohmann::json carga_de_sobres_alterados()
{
    return nlohmann::json{{"a", 1}};
}

inline std::vector<SobreAlterado> sobres_alterados(const QString &llave, const std::string &tipo)
{
    // Token bytes: version (1), time stamp (8), IV (16), cipher text, signature (32).
    constexpr int FECHA = 1, IV = 9;
    const std::string claro = sincronizacion::_canonico(carga_de_sobres_alterados());
    const auto token = [](const QByteArray &llave_, const std::string &texto) {
        return *fernet::cifrar(llave_, QByteArray::fromStdString(texto),
                               QDateTime::currentSecsSinceEpoch());
    };
    const auto sobre = [&](const QByteArray &carga) {
        return nlohmann::json{{"tipo", tipo},
                              {"version", sincronizacion::VERSION_FORMATO},
                              {"cifrado", {{"kdf", sincronizacion::KDF_SESION}}},
                              {"carga", carga.toStdString()}};
    };
    const auto con_un_bit = [&](int byte, int bit) {
        QByteArray b = *fernet::leer_base64_url_estricto(token(llave.toLatin1(), claro));
        if (byte < 0)
            byte += int(b.size());
        b[byte] = char(b[byte] ^ (1 << bit));
        return sobre(fernet::base64_url(b));
    };
    const QByteArray mia = *fernet::leer_base64_url_estricto(llave.toLatin1());
    const QByteArray ajena =
        *fernet::leer_base64_url_estricto(sincronizacion::llave_de_sesion(QStringLiteral("otra tienda")).toLatin1());
    const QByteArray firma_ajena = fernet::base64_url(ajena.left(16) + mia.mid(16));
    return {
        {"un bit de la fecha", con_un_bit(FECHA + 7, 0)},
        {"un bit del IV", con_un_bit(IV + 5, 1)},
        {"un bit de la firma", con_un_bit(-1, 7)},
        {"firmado con la mitad de otra llave", sobre(token(firma_ajena, claro))},
    };
}

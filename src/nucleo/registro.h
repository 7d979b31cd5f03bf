#pragma once
// Records (cart lines, settings objects, receipts, LAN messages) are ordered JSON objects keyed
// by the field names the rest of the program uses; integers stay integers, decimals decimals.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>

using Registro = nlohmann::ordered_json;

inline std::string a_std(const QString &s) { return s.toStdString(); }
inline QString de_std(const std::string &s) { return QString::fromStdString(s); }

// The readers of a record's members, one set for `Registro` and for the network's nlohmann::json
// (any nlohmann::basic_json). Every reader keeps the same rules:
// - a missing member, a null one, or a record that is no object: the reader's default (the
//   readers that answer std::optional: nothing, unless they name a default);
// - a member of another kind (a list, an object, or true/false where a number or a text is asked;
//   a text where a flag is asked): the default too, so a device that sends an odd value gets the
//   same answer as one that sends none. Readers that show what a device sent pass
//   `OtroValor::SuJson` to get such a value as its JSON text instead;
// - a number read as text: its JSON text, as the peer wrote it ("12", "12.5", "2.0", "1e+16"), so
//   a code or a phone sent as a number still reads as what was typed.
// Integers beyond 64 bits and decimals out of an integer's range are no integer.
enum class OtroValor { PorOmision, SuJson };

template <class J>
concept ValorJson = nlohmann::detail::is_basic_json<J>::value;

// The member `clave` of an object (a null one included), or nullptr.
template <ValorJson J> const J *miembro_de(const J &r, const char *clave)
{
    if (!r.is_object())
        return nullptr;
    const auto it = r.find(clave);
    return it == r.end() ? nullptr : &*it;
}

// The member `clave`, or a null when it is missing (or `r` is no object).
template <ValorJson J> const J &miembro_o_nulo(const J &r, const char *clave)
{
    static const J nulo;
    const J *v = miembro_de(r, clave);
    return v ? *v : nulo;
}

// A value shown as it came: a text as itself, anything else as its JSON text.
template <ValorJson J> QString texto_tal_cual(const J &v)
{
    return QString::fromStdString(v.is_string() ? v.template get<std::string>() : v.dump());
}

template <ValorJson J>
QString texto_del_valor(const J &v, const QString &por_omision = QString(),
                        OtroValor otro = OtroValor::PorOmision)
{
    if (v.is_null())
        return por_omision;
    if (v.is_string() || v.is_number() || otro == OtroValor::SuJson)
        return texto_tal_cual(v);
    return por_omision;
}

template <ValorJson J>
QString texto_de(const J &r, const char *clave, const QString &por_omision = QString(),
                 OtroValor otro = OtroValor::PorOmision)
{
    const J *v = miembro_de(r, clave);
    return v ? texto_del_valor(*v, por_omision, otro) : por_omision;
}

// Only a JSON text: where a device must send text (an identifier), a number is no answer.
template <ValorJson J> std::optional<QString> texto_json_de(const J &r, const char *clave)
{
    const J *v = miembro_de(r, clave);
    if (!v || !v->is_string())
        return std::nullopt;
    return QString::fromStdString(v->template get<std::string>());
}

// A member as it came (a text as itself, anything else as its JSON text); "" when it is missing
// or null. For messages that repeat what a device or a record held.
template <ValorJson J> QString texto_tal_cual_de(const J &r, const char *clave)
{
    return texto_de(r, clave, QString(QLatin1String("")), OtroValor::SuJson);
}

// A number as it is (a cart line's unlimited stock is an infinity), or a text that reads as a
// finite number ("12.50"); nothing for anything else.
std::optional<double> numero_del_texto(const QString &texto);
template <ValorJson J> std::optional<double> numero_del_valor(const J &v)
{
    if (v.is_number())
        return v.template get<double>();
    if (v.is_string())
        return numero_del_texto(QString::fromStdString(v.template get<std::string>()));
    return std::nullopt;
}

// A number member told apart from its default: the default when the member is missing or null,
// the number when it is (or reads as) a finite one, nothing when it is there and is no number
// ("12,50", "inf", an object), so a caller can refuse it instead of taking the default.
template <ValorJson J>
std::optional<double> numero_leido_de(const J &r, const char *clave, double por_omision = 0.0)
{
    const J *v = miembro_de(r, clave);
    if (!v || v->is_null())
        return por_omision;
    const std::optional<double> n = numero_del_valor(*v);
    if (n && !std::isfinite(*n))
        return std::nullopt;
    return n;
}

template <ValorJson J> double numero_de(const J &r, const char *clave, double por_omision = 0.0)
{
    const J *v = miembro_de(r, clave);
    return v ? numero_del_valor(*v).value_or(por_omision) : por_omision;
}

// Only a finite JSON number: a text, null or a missing member is no number here (amounts a
// device sends must come as numbers).
template <ValorJson J> std::optional<double> numero_json_de(const J &r, const char *clave)
{
    const J *v = miembro_de(r, clave);
    if (!v || !v->is_number())
        return std::nullopt;
    const double x = v->template get<double>();
    return std::isfinite(x) ? std::optional<double>(x) : std::nullopt;
}

// A whole number, a decimal with its fraction dropped, or a text of a whole number.
std::optional<qint64> entero_del_texto(const QString &texto);
template <ValorJson J> std::optional<qint64> entero_del_valor(const J &v)
{
    if (v.is_number_unsigned())
        return v.template get<quint64>() <= quint64(std::numeric_limits<qint64>::max())
                   ? std::optional<qint64>(qint64(v.template get<quint64>()))
                   : std::nullopt;
    if (v.is_number_integer())
        return v.template get<qint64>();
    if (v.is_number()) {
        const double d = v.template get<double>();
        // Out of range the conversion is undefined.
        if (!(std::fabs(d) < 9.2e18))
            return std::nullopt;
        return qint64(d);
    }
    if (v.is_string())
        return entero_del_texto(QString::fromStdString(v.template get<std::string>()));
    return std::nullopt;
}

template <ValorJson J> qint64 entero_de(const J &r, const char *clave, qint64 por_omision = 0)
{
    const J *v = miembro_de(r, clave);
    return v ? entero_del_valor(*v).value_or(por_omision) : por_omision;
}

// Only a JSON number with no fraction (below 2^53 when it came as a decimal): no text, and true
// and false are no numbers.
template <ValorJson J> std::optional<qint64> entero_json_de(const J &r, const char *clave)
{
    const J *v = miembro_de(r, clave);
    if (!v || !v->is_number())
        return std::nullopt;
    if (v->is_number_integer())
        return entero_del_valor(*v);
    const double x = v->template get<double>();
    if (std::isfinite(x) && x == std::floor(x) && std::fabs(x) < 9.0e15)
        return qint64(x);
    return std::nullopt;
}

// true/false, or a number (not 0 is true).
template <ValorJson J> bool bandera_de(const J &r, const char *clave, bool por_omision = false)
{
    const J *v = miembro_de(r, clave);
    if (!v)
        return por_omision;
    if (v->is_boolean())
        return v->template get<bool>();
    if (v->is_number())
        return v->template get<double>() != 0.0;
    return por_omision;
}

template <ValorJson J> bool es_nulo_en(const J &r, const char *clave)
{
    const J *v = miembro_de(r, clave);
    return !v || v->is_null();
}

// JSON value of a QVariant as the database gives it (integer, real, text, null).
Registro json_de_variant(const QVariant &v);
// And back: integers as qlonglong, decimals as double, text as QString, null as QVariant().
QVariant variant_de_json(const Registro &j);

// Text of a record with ", " and ": " between members, as the reference writers print it.
std::string json_con_espacios(const Registro &j, bool solo_ascii = true);

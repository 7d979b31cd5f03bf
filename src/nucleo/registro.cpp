#include "nucleo/registro.h"
#include "nucleo/numeros.h"

#include <cmath>

QString texto_de(const Registro &r, const char *clave, const QString &por_omision)
{
    if (!r.is_object())
        return por_omision;
    auto it = r.find(clave);
    if (it == r.end() || it->is_null())
        return por_omision;
    if (it->is_string())
        return de_std(it->get<std::string>());
    if (it->is_number_integer())
        return QString::number(it->get<qint64>());
    if (it->is_number())
        return QString::number(it->get<double>());
    if (it->is_boolean())
        return it->get<bool>() ? QStringLiteral("True") : QStringLiteral("False");
    return por_omision;
}

std::optional<double> numero_leido_de(const Registro &r, const char *clave, double por_omision)
{
    if (!r.is_object())
        return por_omision;
    auto it = r.find(clave);
    if (it == r.end() || it->is_null())
        return por_omision;
    if (it->is_number()) {
        const double v = it->get<double>();
        if (!std::isfinite(v))
            return std::nullopt;
        return v;
    }
    if (it->is_boolean())
        return it->get<bool>() ? 1.0 : 0.0;
    if (it->is_string())
        return leer_numero(de_std(it->get<std::string>()));
    return std::nullopt;
}

double numero_de(const Registro &r, const char *clave, double por_omision)
{
    // A number member is taken as it is (a cart line's unlimited stock is an infinity); a text
    // only when it reads as a finite number.
    if (r.is_object()) {
        auto it = r.find(clave);
        if (it != r.end() && it->is_number())
            return it->get<double>();
    }
    return numero_leido_de(r, clave, por_omision).value_or(por_omision);
}

qint64 entero_de(const Registro &r, const char *clave, qint64 por_omision)
{
    if (!r.is_object())
        return por_omision;
    auto it = r.find(clave);
    if (it == r.end() || it->is_null())
        return por_omision;
    if (it->is_number_integer())
        return it->get<qint64>();
    if (it->is_number()) {
        const double v = it->get<double>();
        // Out of range the conversion is undefined.
        if (!(std::fabs(v) < 9.2e18))
            return por_omision;
        return static_cast<qint64>(v);
    }
    if (it->is_boolean())
        return it->get<bool>() ? 1 : 0;
    if (it->is_string()) {
        bool ok = false;
        const qint64 v = de_std(it->get<std::string>()).trimmed().toLongLong(&ok);
        return ok ? v : por_omision;
    }
    return por_omision;
}

bool bandera_de(const Registro &r, const char *clave, bool por_omision)
{
    if (!r.is_object())
        return por_omision;
    auto it = r.find(clave);
    if (it == r.end() || it->is_null())
        return por_omision;
    if (it->is_boolean())
        return it->get<bool>();
    if (it->is_number())
        return it->get<double>() != 0.0;
    if (it->is_string())
        return !it->get<std::string>().empty();
    return por_omision;
}

bool es_nulo_en(const Registro &r, const char *clave)
{
    if (!r.is_object())
        return true;
    auto it = r.find(clave);
    return it == r.end() || it->is_null();
}

Registro json_de_variant(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return nullptr;
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Long:
        return v.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float:
        return v.toDouble();
    case QMetaType::QByteArray:
        return a_std(QString::fromLatin1(v.toByteArray().toBase64()));
    default:
        return a_std(v.toString());
    }
}

QVariant variant_de_json(const Registro &j)
{
    if (j.is_null())
        return QVariant();
    if (j.is_boolean())
        return QVariant(qlonglong(j.get<bool>() ? 1 : 0));
    if (j.is_number_integer())
        return QVariant(qlonglong(j.get<qint64>()));
    if (j.is_number())
        return QVariant(j.get<double>());
    if (j.is_string())
        return QVariant(de_std(j.get<std::string>()));
    return QVariant(de_std(j.dump()));
}

namespace {
void escribir(const Registro &j, std::string &salida, bool solo_ascii)
{
    if (j.is_object()) {
        salida += '{';
        bool primero = true;
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (!primero)
                salida += ", ";
            primero = false;
            salida += Registro(it.key()).dump(-1, ' ', solo_ascii);
            salida += ": ";
            escribir(it.value(), salida, solo_ascii);
        }
        salida += '}';
    } else if (j.is_array()) {
        salida += '[';
        bool primero = true;
        for (const auto &e : j) {
            if (!primero)
                salida += ", ";
            primero = false;
            escribir(e, salida, solo_ascii);
        }
        salida += ']';
    } else {
        salida += j.dump(-1, ' ', solo_ascii);
    }
}
} // namespace

std::string json_con_espacios(const Registro &j, bool solo_ascii)
{
    std::string salida;
    escribir(j, salida, solo_ascii);
    return salida;
}

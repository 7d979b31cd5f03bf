#pragma once
// Records (cart lines, settings objects, receipts, LAN messages) are ordered JSON objects keyed
// by the field names the rest of the program uses; integers stay integers, decimals decimals.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <nlohmann/json.hpp>

using Registro = nlohmann::ordered_json;

inline std::string a_std(const QString &s) { return s.toStdString(); }
inline QString de_std(const std::string &s) { return QString::fromStdString(s); }

// Readers with a default: a missing member, a null or a value of another kind gives the default.
QString texto_de(const Registro &r, const char *clave, const QString &por_omision = QString());
double numero_de(const Registro &r, const char *clave, double por_omision = 0.0);
// A number member told apart from its default: the default when the member is missing or null,
// the number when it is (or reads as) a finite one, nothing when it is there and is no number ("12,50",
// "inf", an object), so a caller can refuse it instead of taking the default.
std::optional<double> numero_leido_de(const Registro &r, const char *clave,
                                      double por_omision = 0.0);
qint64 entero_de(const Registro &r, const char *clave, qint64 por_omision = 0);
bool bandera_de(const Registro &r, const char *clave, bool por_omision = false);
bool es_nulo_en(const Registro &r, const char *clave);

// JSON value of a QVariant as the database gives it (integer, real, text, null).
Registro json_de_variant(const QVariant &v);
// And back: integers as qlonglong, decimals as double, text as QString, null as QVariant().
QVariant variant_de_json(const Registro &j);

// Text of a record with ", " and ": " between members, as the reference writers print it.
std::string json_con_espacios(const Registro &j, bool solo_ascii = true);

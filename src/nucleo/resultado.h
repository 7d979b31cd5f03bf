#pragma once
// The answer of an outside service, a device or the printer: success plus a value or a reason.

#include <QString>
#include <utility>

template <typename T>
struct Resultado
{
    bool ok = false;
    T valor{};
    QString mensaje;

    static Resultado exito(T v, QString m = QString()) { return {true, std::move(v), std::move(m)}; }
    static Resultado fallo(QString m) { return {false, T{}, std::move(m)}; }
};

#pragma once
// One row of a query: its columns in order, each reachable by name, keeping SQLite's storage type
// (INTEGER → qlonglong, REAL → double, TEXT → QString, BLOB → QByteArray, NULL → QVariant()).

#include "nucleo/registro.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <memory>

class Fila
{
public:
    Fila() : columnas_(std::make_shared<QStringList>()) {}
    Fila(std::shared_ptr<const QStringList> columnas, QList<QVariant> valores);

    // The value of a column; QVariant() for NULL and for a column the row does not have.
    QVariant operator[](const QString &columna) const;
    QVariant operator[](const char *columna) const { return (*this)[QString::fromUtf8(columna)]; }
    QVariant valor(int posicion) const { return valores_.value(posicion); }

    bool contiene(const QString &columna) const { return indice(columna) >= 0; }
    bool es_nulo(const QString &columna) const;
    QString texto(const QString &columna, const QString &por_omision = QString()) const;
    double numero(const QString &columna, double por_omision = 0.0) const;
    qint64 entero(const QString &columna, qint64 por_omision = 0) const;

    // Adds a named field (joined lookups) or replaces the value of an existing one.
    void poner(const QString &columna, const QVariant &valor);

    const QStringList &columnas() const { return *columnas_; }
    int size() const { return int(valores_.size()); }

    QVariantMap a_mapa() const;
    Registro a_registro() const;

private:
    int indice(const QString &columna) const;

    std::shared_ptr<const QStringList> columnas_;
    QList<QVariant> valores_;
};

using Filas = QList<Fila>;

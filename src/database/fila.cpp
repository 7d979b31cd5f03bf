/*
 * Gives one query row access by column name over two parallel lists, names and values, where
 * position i in one matches position i in the other. Lookups go through indice, and the typed
 * getters build on operator[], so a missing column and a NULL both end in the caller's default.
 * The name list is held through a shared pointer to const, so adding a column swaps in a new list.
 */
#include "fila.h"

#include "nucleo/numeros.h"

Fila::Fila(std::shared_ptr<const QStringList> columnas, QList<QVariant> valores)
    : columnas_(std::move(columnas))
    , valores_(std::move(valores))
{}

// Linear, exact-case search; with repeated names the first position wins, whereas a_mapa keeps the
// last value.
int Fila::indice(const QString &columna) const
{
    const QStringList &c = *columnas_;
    for (int i = 0; i < c.size(); ++i)
        if (c[i] == columna)
            return i;
    return -1;
}

QVariant Fila::operator[](const QString &columna) const
{
    const int i = indice(columna);
    return i >= 0 ? valores_[i] : QVariant();
}

bool Fila::es_nulo(const QString &columna) const
{
    const QVariant v = (*this)[columna];
    return !v.isValid() || v.isNull();
}

QString Fila::texto(const QString &columna, const QString &por_omision) const
{
    const QVariant v = (*this)[columna];
    if (!v.isValid() || v.isNull())
        return por_omision;
    if (v.typeId() == QMetaType::Double)
        return texto_corto(v.toDouble(), true);
    return v.toString();
}

double Fila::numero(const QString &columna, double por_omision) const
{
    return a_numero((*this)[columna]).value_or(por_omision);
}

qint64 Fila::entero(const QString &columna, qint64 por_omision) const
{
    const QVariant v = (*this)[columna];
    if (!v.isValid() || v.isNull())
        return por_omision;
    // Stored integers return directly, without the detour through a_numero; other values lose
    // their fraction in the cast, so 2.9 gives 2.
    if (v.typeId() == QMetaType::LongLong)
        return v.toLongLong();
    if (auto n = a_numero(v))
        return static_cast<qint64>(*n);
    return por_omision;
}

void Fila::poner(const QString &columna, const QVariant &valor)
{
    const int i = indice(columna);
    if (i >= 0) {
        valores_[i] = valor;
        return;
    }
    // Copied before appending, because other rows may hold the same list and their values would no
    // longer line up with it.
    auto nuevas = std::make_shared<QStringList>(*columnas_);
    nuevas->append(columna);
    columnas_ = std::move(nuevas);
    valores_.append(valor);
}

QVariantMap Fila::a_mapa() const
{
    QVariantMap m;
    for (int i = 0; i < columnas_->size(); ++i)
        m.insert((*columnas_)[i], valores_[i]);
    return m;
}

Registro Fila::a_registro() const
{
    Registro r = Registro::object();
    for (int i = 0; i < columnas_->size(); ++i)
        r[a_std((*columnas_)[i])] = json_de_variant(valores_[i]);
    return r;
}

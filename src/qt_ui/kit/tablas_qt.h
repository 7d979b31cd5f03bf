#pragma once
// The table kit every list of the program is built from. A table is declared by its columns, and
// each column is data: how a cell is drawn, by what value it sorts, whether it is centred and what
// colour its text takes. The model sits behind a sort proxy that sorts on each column's sort key
// (numbers as numbers, texts by code point, tuples element by element), never on the drawn text.
//
// Row records are `Fila` (database rows, or rows built with `Fila::poner`). Sort keys are
// QVariant: numbers (integer, real, bool), QString, QVariantList for tuples, QVariant() for null.
// Colours are colour texts ("#rrggbb" or a colour name); an empty text means the default.

#include "database/fila.h"

#include <QAbstractTableModel>
#include <QList>
#include <QSortFilterProxyModel>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>

using DibujoCelda = std::function<QVariant(const Fila &)>;
using ColorCelda = std::function<QString(const Fila &)>;

// One declared column. An aggregate, so it reads like named arguments:
//   Columna{.etiqueta = "Precio", .dibujar = ..., .ancho = 140, .ordenar = ..., .centrada = true}
struct Columna
{
    QString etiqueta{};
    DibujoCelda dibujar{}; // the value shown (a number is shown in Qt's default number form)
    int ancho = 120;       // starting width in pixels, and the weight when the width is shared
    DibujoCelda ordenar{}; // the sort key; empty: sorts by what `dibujar` gives
    bool centrada = false; // centre cells and header; else left and vertically centred
    ColorCelda color{};    // this cell's text colour; when set, the row colour is not consulted
    QString muestra{};     // the widest text the column must show whole (a barcode); its width
                           // is the column's least in a TablaProporcional
};

// Natural order of two sort keys: -1, 0 or 1. Never fails: keys that cannot be ordered by kind
// (a null against anything, a number against a text, ...) compare by their text forms, by code
// point; a null's text form sorts after numbers and dates and before lower-case words.
int comparar_natural(const QVariant &a, const QVariant &b);
// Whether two keys are the same value (numbers by value whatever their kind; null equals null).
bool valores_iguales(const QVariant &a, const QVariant &b);

class ModeloTabla : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit ModeloTabla(QList<Columna> columnas, Filas filas = {}, ColorCelda color_fila = {},
                         ColorCelda fondo_fila = {}, QObject *parent = nullptr);

    // Replaces every row at once (a model reset).
    void poner(Filas filas);
    // The record at model row n, or nothing outside 0..count-1.
    std::optional<Fila> fila(int n) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    const QList<Columna> columnas;
    Filas filas;
    ColorCelda color_fila;
    ColorCelda fondo_fila;
};

// The sort proxy every table sits behind: compares the edit-role keys with comparar_natural.
// Qt's stable sort keeps the model order on ties in both directions.
class OrdenNatural : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool lessThan(const QModelIndex &izquierda, const QModelIndex &derecha) const override;
};

// The item delegate of every table: a selected cell draws its text white, so a red or green text
// colour never shows on the selection colour.
class SinRojoAlSeleccionar : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *opcion, const QModelIndex &index) const override;
};

// A table view that shares its width among the visible columns in proportion to their declared
// widths (each at least ANCHO_MINIMO and as wide as its header's text with room for the sort
// arrow, the last visible one taking the remainder), again after every resize, on show, when a
// column is hidden or shown and when the vertical scroll bar comes or goes. A view too narrow for
// every header scrolls sideways inside itself. A width the user drags lasts until the next of
// those. Hiding through this class shares at once; hiding through QTableView's own (non-virtual)
// operation shares on the next event-loop turn.
class TablaProporcional : public QTableView
{
    Q_OBJECT
public:
    static constexpr int ANCHO_MINIMO = 60;

    explicit TablaProporcional(const QList<Columna> &columnas, QWidget *parent = nullptr);

    // Qt's own column hiding, followed by a new sharing of the width.
    void setColumnHidden(int columna, bool ocultar);
    void repartir_anchos();

    // The widths of the visible columns for `disponible` pixels and their weights: a column whose
    // share is below its minimum (`minimos`, ANCHO_MINIMO where missing or smaller) takes its
    // minimum and the others share what is left.
    static QList<int> anchos_para(int disponible, const QList<int> &pesos,
                                  const QList<int> &minimos = {});

protected:
    void resizeEvent(QResizeEvent *evento) override;
    void showEvent(QShowEvent *evento) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    QList<int> pesos_;
    QStringList muestras_;
    bool repartiendo_ = false;
};

struct TablaArmada
{
    QTableView *tabla;
    OrdenNatural *proxy;
};

// Builds a table over `modelo` with the settings the whole program uses: natural sort on header
// click (rows first in model order), one whole row selected at a time, zebra rows, no grid, no
// row header, rows 30 px high, each column at its `ancho`; with `estirar_ultima` a
// TablaProporcional, else a plain view whose columns keep their widths. The proxy is a child of
// the view; the model stays its owner's.
TablaArmada armar_tabla(
    ModeloTabla *modelo, std::function<void()> al_doble_clic = {},
    std::function<void(const QItemSelection &, const QItemSelection &)> al_cambiar_seleccion = {},
    bool estirar_ultima = true, QWidget *parent = nullptr);

// The model row behind the row chosen in `tabla` (which sits on `proxy`), as the proxy maps it;
// nothing when no row is chosen.
std::optional<int> renglon_elegido(const QTableView *tabla, const QSortFilterProxyModel *proxy);
// The record of the row chosen in `tabla`, which shows `modelo` through `proxy`; nothing when
// no row is chosen.
std::optional<Fila> fila_elegida_en(const QTableView *tabla, const QSortFilterProxyModel *proxy,
                                    const ModeloTabla *modelo);

// A record as a table row, with its members as columns.
Fila fila_de_registro(const Registro &r);

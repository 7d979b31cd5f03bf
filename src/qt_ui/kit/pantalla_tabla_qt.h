#pragma once
// The base of list screens: an optional header, a search bar (caption, field, hint, the screen's
// buttons), the table and a footer line. Every change of the search text reloads the list.
//
// Two-phase construction. A C++ base cannot call its subclass's hooks from its own constructor
// (the derived part does not exist yet), so building a list screen is:
//   1. the constructors run (the subclass keeps everything its hooks need);
//   2. preparar() lays the screen out through the hooks, runs the first refrescar() and puts the
//      focus in the search field, then calls tras_preparar() for the subclass's own wiring
//      (selection-driven buttons and the like).
// Create screens with PantallaTabla::crear<T>(args...), which does both steps; code that builds a
// screen by hand calls preparar() itself before using it. preparar() runs once; later calls do
// nothing; a refrescar() that comes first prepares the screen. Every screen derived from this base
// keeps the pattern.

#include "qt_ui/kit/tablas_qt.h"

#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

class Database;
class QBoxLayout;
class QGridLayout;
class QHBoxLayout;
class QLayout;
class QLabel;
class QLineEdit;
class QPushButton;

class PantallaTabla : public QWidget
{
    Q_OBJECT
public:
    template <class T, class... Argumentos> static T *crear(Argumentos &&...argumentos)
    {
        T *pantalla = new T(std::forward<Argumentos>(argumentos)...);
        pantalla->preparar();
        return pantalla;
    }

    PantallaTabla(Database &db, std::function<QString()> empleado_getter = {}, bool oscuro = false,
                  QWidget *parent = nullptr);

    void preparar();
    bool preparada() const { return preparada_; }

    // Reloads the list with the search text as typed, keeping the selected row by its "id".
    virtual void refrescar();
    // False after a refresh whose read failed: the footer then says why, and stays so.
    bool lista_leida() const { return lista_leida_; }
    // The selected row's record (mapped through the sort proxy), or nothing.
    std::optional<Fila> fila_elegida() const;

    // A push button with the pointing-hand cursor, at least 34 px high, styled by estilo_boton.
    QPushButton *boton(const QString &texto, const QString &fondo,
                       const QString &color_texto = QStringLiteral("white"),
                       const QString &hover = QString(), std::function<void()> al_pulsar = {});

    Database &db;
    std::function<QString()> empleado_getter;
    bool oscuro;
    // Built by preparar().
    QHBoxLayout *barra = nullptr;
    QLineEdit *busqueda = nullptr;
    ModeloTabla *modelo = nullptr;
    QTableView *tabla = nullptr;
    OrdenNatural *proxy = nullptr;
    QLabel *pie = nullptr;

protected:
    // The screen's columns; asked once, in preparar().
    virtual QList<Columna> columnas() = 0;
    // The rows for the search text exactly as typed, in the order to show; each with key "id".
    virtual Filas buscar(const QString &texto) = 0;
    // Adds the screen's buttons to the search bar; runs before the table exists.
    virtual void poner_botones(QHBoxLayout *barra);
    virtual void al_doble_clic();
    // The footer line for the rows just loaded.
    virtual QString texto_pie(const Filas &filas);
    // Header across the top when not empty (label role "encabezado").
    virtual QString titulo() const;
    // Hint beside the search field when not empty (label role "ayuda").
    virtual QString ayuda_busqueda() const;
    // Row text colour and row background; empty for the default.
    virtual QString color_fila(const Fila &fila) const;
    virtual QString fondo_fila(const Fila &fila) const;
    // The subclass's wiring once the screen is whole and loaded.
    virtual void tras_preparar();
    // Puts `fila` right below the search bar (after rows put there before): a screen whose
    // buttons would not fit beside the search box on a narrow screen lays them out there.
    void poner_bajo_la_busqueda(QLayout *fila);
    // `botones` in a grid, `en_ancha` to a row on a wide screen, `en_estrecha` on a narrow one
    // (1024 px wide, with the navigation menu beside the page).
    QGridLayout *rejilla_de_botones(const QList<QPushButton *> &botones, int en_ancha,
                                    int en_estrecha) const;
    // `botones` beside the search box, or with `debajo` in one row right below it (a screen
    // whose bar would not fit beside the menu).
    void poner_botones_en_la_barra(QHBoxLayout *barra, const QList<QPushButton *> &botones,
                                   bool debajo);
    // Whether the screen is a narrow one.
    bool pantalla_estrecha() const;

private:
    bool preparada_ = false;
    bool lista_leida_ = true;
    QBoxLayout *cuerpo_ = nullptr;
    int filas_bajo_la_busqueda_ = 0;
};

/*
 * Declares two dialogs that keep a reference to the caller's Database, so it has to outlive both.
 * The first works on saved lists as a whole and can hand one, with its detail rows, to a callback.
 * The second holds the items of a single list in memory, beside the widgets that edit them.
 */
#pragma once
// Shopping lists: the saved lists (open, print, delete, pass to the purchase) and the editor of
// one list. Saving a list buys nothing and moves no stock.

#include "database/fila.h"
#include "nucleo/registro.h"
#include "qt_ui/kit/marco_dialogo_qt.h"

#include <QList>
#include <functional>
#include <optional>

class Database;
class ModeloTabla;
class OrdenNatural;
class QComboBox;
class QLabel;
class QLineEdit;
class QTableView;

class DialogoListasCompra : public DialogoConMarco
{
    Q_OBJECT
public:
    using AlPasar = std::function<void(const Fila &lista, const Filas &detalle)>;
    // Both callbacks default to an empty std::function. Calling an empty one throws
    // std::bad_function_call, so each needs a test before use.
    DialogoListasCompra(QWidget *padre, Database &db, std::function<QString()> empleado_getter = {},
                        AlPasar on_pasar_a_compra = {});

    void cargar();
    void nueva();
    void abrir();
    void pasar();
    void imprimir();
    void eliminar();

    ModeloTabla *modelo = nullptr;
    QTableView *tabla = nullptr;

private:
    // The result can be empty, so a caller has to test it before reading the row.
    std::optional<Fila> elegida();
    Database &db_;
    std::function<QString()> empleado_getter_;
    AlPasar on_pasar_;
    OrdenNatural *proxy_ = nullptr;
};

class DialogoEditarLista : public DialogoConMarco
{
    Q_OBJECT
public:
    static inline const QString SIN_PROVEEDOR = QStringLiteral("Sin definir");
    static constexpr int MAXIMO_RESULTADOS = 30;

    DialogoEditarLista(QWidget *padre, Database &db, std::optional<qint64> lista_id = std::nullopt,
                       std::function<QString()> empleado_getter = {});

    void buscar();
    void agregar();
    void sugerir();
    void quitar();
    void vaciar();
    void guardar();

    std::optional<qint64> lista_id;
    bool guardado = false;
    QList<Registro> items;

    QLineEdit *nombre = nullptr;
    QComboBox *proveedor = nullptr;
    QLineEdit *busqueda = nullptr;
    ModeloTabla *resultados = nullptr;
    QTableView *tabla_resultados = nullptr;
    ModeloTabla *modelo_items = nullptr;
    QTableView *tabla_items = nullptr;
    QLineEdit *notas = nullptr;
    QLabel *estimado = nullptr;

private:
    void pintar();
    Database &db_;
    std::function<QString()> empleado_getter_;
    // Each table has its own sort proxy: a row number taken from one view means nothing in the
    // other.
    OrdenNatural *proxy_resultados_ = nullptr;
    OrdenNatural *proxy_items_ = nullptr;
};

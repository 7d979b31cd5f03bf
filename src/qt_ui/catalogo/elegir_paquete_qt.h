#pragma once
// The checkout's package picker: the packages, and for the chosen one what it takes of each
// article against what is in stock. It never touches the cart: the checkout decides what enters.

#include "database/fila.h"
#include "qt_ui/kit/marco_dialogo_qt.h"

#include <optional>

class Database;
class ModeloTabla;
class OrdenNatural;
class QLineEdit;
class QPushButton;
class QTableView;

// Whether an article of a package can go into a sale as the package asks.
bool alcanza_articulo(const Fila &articulo);
// The "Hay" text of an article.
QString texto_hay(const Fila &articulo);

class DialogoElegirPaquete : public DialogoConMarco
{
    Q_OBJECT
public:
    DialogoElegirPaquete(QWidget *padre, Database &db);

    std::optional<Fila> elegido() const;
    void confirmar();

    std::optional<Fila> resultado;

    QLineEdit *busqueda = nullptr;
    ModeloTabla *modelo_paquetes = nullptr;
    QTableView *tabla_paquetes = nullptr;
    OrdenNatural *proxy_paquetes = nullptr;
    ModeloTabla *modelo_articulos = nullptr;
    QTableView *tabla_articulos = nullptr;
    QPushButton *boton_agregar = nullptr;
    QPushButton *boton_cancelar = nullptr;

private:
    void cargar();
    void pintar_articulos();
    Database &db_;
};

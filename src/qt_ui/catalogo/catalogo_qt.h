#pragma once
// The inventory screen: the catalogue as one list of sellable rows, searched per keystroke in the
// store, with low stock first and painted, and an expiry column while expiry is on. It shows the
// first page of a search (Database::FILAS_POR_PAGINA rows) and says so in its footer when the
// search found more; sorted by expiry, the page holds the dated rows first; the printout carries
// every row found.

#include "qt_ui/kit/pantalla_tabla_qt.h"

#include <functional>

class QGridLayout;
class QPushButton;

class TabInventario : public PantallaTabla
{
    Q_OBJECT
public:
    static inline const QString COLUMNA_CADUCA = QStringLiteral("Caduca");
    static inline const QString FONDO_STOCK_BAJO = QStringLiteral("#ffe0e0");
    static inline const QString FONDO_STOCK_BAJO_OSCURO = QStringLiteral("#5c2b2b");

    TabInventario(Database &db, std::function<QString()> empleado_getter = {}, bool oscuro = false,
                  bool puede_agregar_producto = true, bool puede_editar_precios = true,
                  bool puede_eliminar_producto = true, std::function<void()> on_cambio = {},
                  QWidget *parent = nullptr);

    void refrescar() override;

    // The actions of the buttons, also reached by tests.
    void agregar();
    void editar();
    void agregar_cantidad();
    void eliminar();
    void imprimir();

    const bool puede_agregar_producto;
    const bool puede_editar_precios;
    const bool puede_eliminar_producto;
    std::function<void()> on_cambio;
    bool caducidades = false;
    int dias_aviso;

    QPushButton *boton_agregar = nullptr;
    QPushButton *boton_cantidad = nullptr;
    QPushButton *boton_editar = nullptr;
    QPushButton *boton_imprimir = nullptr;
    QPushButton *boton_eliminar = nullptr;

protected:
    QList<Columna> columnas() override;
    Filas buscar(const QString &texto) override;
    QString texto_pie(const Filas &filas) override;
    void poner_botones(QHBoxLayout *barra) override;
    void al_doble_clic() override;
    QString titulo() const override;
    QString ayuda_busqueda() const override;
    QString fondo_fila(const Fila &fila) const override;
    void tras_preparar() override;

private:
    void al_cambiar_seleccion();
    void tras_cambio();
    // Whether the list is sorted by the expiry column while the shop uses expiry dates.
    bool por_caducidad() const;
    bool hay_mas_ = false;
    QGridLayout *fila_botones_ = nullptr;
};

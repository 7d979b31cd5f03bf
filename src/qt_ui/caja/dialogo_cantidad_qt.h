#pragma once
// How much of an item sold by measure goes into the cart. For a kilo item with a scale, the live
// weight shows and a settled weight fills the quantity until the cashier types one.

#include "caja/bascula.h"
#include "qt_ui/kit/pantalla_qt.h"

#include <memory>
#include <optional>

class Database;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QTimer;

class DialogoCantidad : public DialogoQueCabe
{
    Q_OBJECT
public:
    // `disponible` caps the quantity; `db` lets a kilo item read the configured scale and round
    // its weight by the shop's settings; `aparato` is a scale to read instead of the configured
    // one.
    DialogoCantidad(QWidget *padre, const QString &nombre, const QString &unidad,
                    std::optional<double> disponible = std::nullopt, Database *db = nullptr,
                    std::shared_ptr<bascula::Bascula> aparato = nullptr);
    ~DialogoCantidad() override;

    // Runs the dialog: the quantity rounded to the unit, or nothing when cancelled. The scale
    // reader is stopped before it returns.
    static std::optional<double> pedir(QWidget *padre, const QString &nombre,
                                       const QString &unidad,
                                       std::optional<double> disponible = std::nullopt,
                                       Database *db = nullptr,
                                       std::shared_ptr<bascula::Bascula> aparato = nullptr);

    // Every way of closing goes through here: the timer and the reader stop first.
    void done(int resultado) override;

    // The field's value rounded to the unit.
    double valor() const;
    // One look at the reader's published fields (every MS_ENTRE_PESADAS ms).
    void mirar();
    void detener_bascula();

    bascula::LectorContinuo *lector() const { return lector_.get(); }
    bool tecleado_a_mano() const { return tecleado_; }

    const QString unidad;
    Database *const db;
    QDoubleSpinBox *cantidad = nullptr;
    QLabel *peso = nullptr; // only while a scale is read
    QPushButton *boton_agregar = nullptr;
    QPushButton *boton_cancelar = nullptr;

private:
    void pintar_peso(const QString &texto, const QString &color);
    void marcar_tecleado();

    std::unique_ptr<bascula::LectorContinuo> lector_;
    QTimer *reloj_ = nullptr;
    bool tecleado_ = false;
    bool llenando_ = false;
};

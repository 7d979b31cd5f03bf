/*
 * Declares the dialog and the fixed lists behind its combo boxes. The public widgets carry the
 * edited values, and guardar is the step that writes them through `db`. lector_ and reloj_ live
 * together for the length of one test: probar creates them and detener_prueba releases them.
 */
#pragma once
// The scale's settings: port, speed, polling, capacity and how weights are rounded for charging,
// with a live test of what the dialog shows (nothing is opened until the test starts).

#include "caja/bascula.h"
#include "qt_ui/kit/marco_dialogo_qt.h"

#include <QList>

#include <array>
#include <memory>
#include <optional>
#include <utility>

class Database;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;

// Kept as text because the combo box is filled and searched by text.
inline constexpr std::array<const char *, 8> BAUDIOS_COMUNES = {
    "1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"};
// Kilos and label; 0.0 stands for no rounding. The dialog falls back to index 1, so new entries
// must not shift it.
inline constexpr std::array<std::pair<double, const char *>, 8> PASOS_REDONDEO = {{
    {0.001, "Al gramo (0.001 kg)"},
    {0.005, "A cinco gramos (0.005 kg)"},
    {0.01, "A diez gramos (0.01 kg)"},
    {0.1, "A cien gramos (0.1 kg)"},
    {0.25, "A cuartos de kilo"},
    {0.5, "A medios kilos"},
    {1.0, "A kilos enteros"},
    {0.0, "Sin redondear"},
}};
// The dialog picks the index from a bool, so false must stay first.
inline constexpr std::array<std::pair<bool, const char *>, 2> DIRECCIONES = {{
    {false, "Al más cercano"},
    {true, "Siempre hacia arriba"},
}};
inline constexpr int MS_ENTRE_LECTURAS = 200;

class DialogoBascula : public DialogoConMarco
{
    Q_OBJECT
public:
    DialogoBascula(QWidget *padre, Database &db);
    ~DialogoBascula() override;

    void buscar_puertos();
    void pintar_habilitados();
    // Starts the test, or stops the one that runs.
    void probar();
    void detener_prueba();
    void mirar();
    void guardar();
    void done(int resultado) override;

    bool probando() const { return lector_ != nullptr; }
    // Still owned by the dialog; null without a test, and dangling once detener_prueba has run.
    bascula::LectorContinuo *lector() const { return lector_.get(); }

    // Held by reference, so the database must outlive the dialog.
    Database &db;
    QCheckBox *activa = nullptr;
    QComboBox *puerto = nullptr;
    QPushButton *boton_buscar = nullptr;
    QComboBox *baudios = nullptr;
    QCheckBox *por_pregunta = nullptr;
    QLineEdit *comando = nullptr;
    QLineEdit *capacidad = nullptr;
    QComboBox *paso = nullptr;
    QComboBox *direccion = nullptr;
    QPushButton *boton_probar = nullptr;
    QLabel *peso = nullptr;
    QPlainTextEdit *crudo = nullptr;
    QPushButton *boton_guardar = nullptr;
    QPushButton *boton_cancelar = nullptr;

private:
    QHBoxLayout *_fila(QLayout *donde, const QString &etiqueta);
    void pintar_peso(const QString &texto, const QString &color);

    std::unique_ptr<bascula::LectorContinuo> lector_;
    QTimer *reloj_ = nullptr;
    // Last raw line shown, so mirar can skip repeats.
    std::optional<QString> ultima_cruda_;
    QList<QLabel *> etiquetas_de_fila_;
};

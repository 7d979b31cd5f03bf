// Closing the main window, its backups and the user switch, with every message box answered as
// a cashier would.
#include "qt_ui/comun/comun_ventana.h"
#include "qt_ui/shell/barra_superior_qt.h"
#include "qt_ui/shell/avisos_qt.h"
#include "qt_ui/shell/login_qt.h"
#include "qt_ui/caja/caja_qt.h"
#include "tienda/respaldos.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Each test builds a window on the fixture's database, puts an obstacle in its way (a held sale, a
// note, an open shift, a folder that cannot be made) and then closes it or switches user. Message
// boxes block the call that opens them, so a special answer has to be registered before that call.
// The outcome is read afterwards from the titles recorded, the calls counted by the fake checkout,
// the state shared with the fake servers and the backups on disk. These counts add up within a
// test, so a later check includes what earlier closes left.
const QString VENTA_PENDIENTE_AL_CERRAR =
    QStringLiteral("Hay una venta pendiente. Finalízala o elimínala antes de cerrar el sistema.");
const QString VENTA_PENDIENTE_AL_CAMBIAR =
    QStringLiteral("Hay una venta pendiente. Finalízala o elimínala antes de cambiar de usuario.");

} // namespace

class CierreTest : public ConVentanaPrincipal
{
protected:
    // Backups are counted in this folder. A test that points carpeta_respaldos elsewhere, as the
    // periodic test does with "otros", does not change what respaldos_hechos() returns.
    QString respaldos_dir() const { return carpeta.filePath(QStringLiteral("respaldos")); }
    int respaldos_hechos() const
    {
        return int(respaldos::respaldos_ordenados(respaldos_dir()).size());
    }
    // A folder that cannot be created: its parent is a plain file.
    QString carpeta_imposible()
    {
        // A directory cannot be made under a regular file whatever the permissions, so the failure
        // does not depend on the account that runs the tests. Opening for writing truncates, so
        // the helper can be called twice in one test and leaves the same one-byte file.
        QFile f(carpeta.filePath(QStringLiteral("no_es_carpeta")));
        f.open(QIODevice::WriteOnly);
        f.write("x");
        f.close();
        return carpeta.filePath(QStringLiteral("no_es_carpeta/respaldos"));
    }
    // Both servers, so that stopping them can be seen.
    std::pair<std::shared_ptr<EstadoDeServidor>, std::shared_ptr<EstadoDeServidor>>
    con_servidores(VentanaPrincipal *v)
    {
        // The state is held by shared pointer because the window may destroy its servers while
        // closing. The test keeps its own reference and can still read how often each one was
        // stopped.
        auto t = std::make_shared<EstadoDeServidor>();
        auto m = std::make_shared<EstadoDeServidor>();
        // Both start switched on, so a stop shows in two ways: encendido turns false and apagados
        // goes up by one.
        t->encendido = m->encendido = true;
        v->servidor_telefonos = std::make_unique<ServidorLanDePrueba>(t);
        v->servidor_movil = std::make_unique<ServidorLanDePrueba>(m);
        return {t, m};
    }

    // Records the modal boxes in the order they open and answers those for which the test gave no
    // handler. Without it the first box would block close() and the test would hang.
    VigilanteDeModales cajas;
};

TEST_F(CierreTest, UnaVentaEnEsperaImpideCerrarYVuelveAlCarrito)
{
    // An open shift and a note are also present, and each of them can stop a close by itself.
    // Seeing just the held sale box proves that this check comes first and ends the attempt.
    abrir_turno();
    db->set_notas_personalizadas({QStringLiteral("pendiente"), QString(), QString()});
    VentanaPrincipal *v = ventana(admin);
    CajaDePrueba *c = caja_de(v);
    c->en_espera = {venta_en_espera(QStringLiteral("2026-03-02 10:15:00"))};
    // The window starts away from the checkout, so finding "ventas" as the current screen after
    // the refusal shows that the window moved there.
    v->mostrar(QStringLiteral("clientes"));

    EXPECT_FALSE(v->close());
    EXPECT_EQ(cajas.titulos(), QStringList{QStringLiteral("Ventas en espera")});
    EXPECT_EQ(cajas.texto_de(QStringLiteral("Ventas en espera")), VENTA_PENDIENTE_AL_CERRAR);
    // The refusal also asks the checkout to bring the held sale back, so the cashier lands on the
    // cart that has to be finished.
    EXPECT_EQ(c->reanudadas, 1);
    EXPECT_EQ(v->pantalla_actual, QStringLiteral("ventas"));
    EXPECT_TRUE(v->isVisible());
    EXPECT_EQ(c->cortes, 0);
    EXPECT_EQ(respaldos_hechos(), 0);

    // Still refused when the database was closed under the window.
    db->close();
    EXPECT_FALSE(v->close());
    // The count is two because the first refusal is included. Held sales live in the checkout and
    // not in the database, so a closed connection does not lift this check, although it does lift
    // the ones for the shift and the notes.
    EXPECT_EQ(cajas.cuantas(QStringLiteral("Ventas en espera")), 2);
}

TEST_F(CierreTest, UnaNotaImpideCerrarYAbreLasNotas)
{
    // No shift is open and no sale is held, so the note is the one obstacle left. The middle slot
    // is used, which shows that a note counts even when the first slot is empty.
    db->set_notas_personalizadas({QString(), QStringLiteral("Pagar la luz"), QString()});
    VentanaPrincipal *v = ventana(admin);
    EXPECT_FALSE(v->close());
    // One close opens two boxes in turn: the warning, then the notes dialog. The entries of vistas
    // follow the same order, so index 1 below is the dialog.
    EXPECT_EQ(cajas.titulos(), (QStringList{"Notas pendientes", "Notas"}));
    EXPECT_EQ(cajas.texto_de(QStringLiteral("Notas pendientes")),
              QStringLiteral("Hay una nota guardada. Quítala antes de cerrar el sistema."));
    EXPECT_EQ(cajas.vistas[1].clase, QStringLiteral("DialogoNotas"));
    EXPECT_TRUE(v->isVisible());

    // Erased in the notes dialog, the next close goes through.
    cajas.al_abrirse(QStringLiteral("Notas"), [](QWidget *w) {
        auto *d = qobject_cast<DialogoNotas *>(w);
        for (QLineEdit *campo : d->campos)
            campo->clear();
        // Saving through the button stores three empty slots, which brings the count to zero and
        // the label back to its form without a number.
        d->btn_guardar->click();
    });
    // This close is still refused, because the note existed when it was checked. The handler
    // erases it in the dialog that the refusal opens, and the window does not go on to close by
    // itself: the user has to ask again.
    EXPECT_FALSE(v->close());
    EXPECT_EQ(texto_entero_de_barra(v->btn_notas), QStringLiteral("📝 Notas"));
    EXPECT_TRUE(v->close());
    EXPECT_EQ(cajas.titulos().last(), QStringLiteral("Cerrando el sistema"));
}

TEST_F(CierreTest, TurnoAbiertoExigeElCorteYCancelarloNoCierra)
{
    // The fake checkout has no al_contar yet, so a requested count is registered but the shift
    // stays open. That is how a cancelled count looks to the window.
    abrir_turno();
    VentanaPrincipal *v = ventana(admin);
    auto [telefonos, movil] = con_servidores(v);
    v->mostrar(QStringLiteral("clientes"));
    EXPECT_FALSE(v->close());
    EXPECT_EQ(cajas.titulos(), QStringList{QStringLiteral("Turno de caja abierto")});
    EXPECT_EQ(cajas.texto_de(QStringLiteral("Turno de caja abierto")),
              QStringLiteral("Hay un turno de caja abierto. Debes cerrarlo (corte de caja) antes "
                             "de cerrar el sistema."));
    // The count was asked for once and the shift is still open afterwards. The window has to look
    // at the shift again after the count instead of taking the call as success.
    EXPECT_EQ(caja_de(v)->cortes, 1);
    EXPECT_EQ(v->pantalla_actual, QStringLiteral("ventas"));
    EXPECT_TRUE(hay_turno());
    EXPECT_TRUE(v->isVisible());
    EXPECT_EQ(respaldos_hechos(), 0);
    // The servers are stopped late in the sequence, so a refused close leaves the phones
    // connected. Adding the two counters checks both at once.
    EXPECT_EQ(telefonos->apagados + movil->apagados, 0);

    // With the count done it closes, after the backup.
    caja_de(v)->al_contar = [this] { cerrar_turno_abierto(); };
    EXPECT_TRUE(v->close());
    // mid(1) drops the title left by the refused close above. What remains shows the order: the
    // shift is settled first and the backup is announced after it, so the copy includes the
    // finished count.
    EXPECT_EQ(cajas.titulos().mid(1),
              (QStringList{"Turno de caja abierto", "Cerrando el sistema"}));
    EXPECT_EQ(respaldos_hechos(), 1);
    EXPECT_EQ(movil->apagados, 1);
    // The window has let go of its server by now, which is why the stop of the other one is
    // checked through the shared state and not through the window.
    EXPECT_EQ(v->servidor_telefonos, nullptr);
    EXPECT_FALSE(v->reloj_respaldo->isActive());
}

TEST_F(CierreTest, TodoEnOrdenRespaldaApagaYCierra)
{
    // No shift, note or held sale exists, so this is the shortest full path: one announcement, one
    // backup, both servers stopped and the window hidden.
    VentanaPrincipal *v = ventana(admin);
    auto [telefonos, movil] = con_servidores(v);
    EXPECT_TRUE(v->close());
    EXPECT_EQ(cajas.titulos(), QStringList{QStringLiteral("Cerrando el sistema")});
    EXPECT_EQ(cajas.texto_de(QStringLiteral("Cerrando el sistema")),
              QStringLiteral("Se realizará una copia de seguridad de la base de datos antes de "
                             "salir."));
    EXPECT_EQ(respaldos_hechos(), 1);
    EXPECT_EQ(telefonos->apagados, 1);
    EXPECT_EQ(movil->apagados, 1);
    EXPECT_FALSE(movil->encendido);
    EXPECT_FALSE(v->isVisible());
}

TEST_F(CierreTest, SegundoCierreMientrasHayUnAvisoNoHaceNada)
{
    // The shift is there to make the first close open a box, which keeps that call waiting while
    // the second close event arrives.
    abrir_turno();
    VentanaPrincipal *v = ventana(admin);
    // Starts as true so that the test also fails if the handler never runs.
    bool segundo_aceptado = true;
    cajas.al_abrirse(QStringLiteral("Turno de caja abierto"), [&](QWidget *w) {
        // What the window system sends when its close button is pressed again.
        QCloseEvent otra;
        // A QCloseEvent is created accepted, so a false value here means the window refused it
        // explicitly. sendEvent delivers it before returning, and the answer can be read on the
        // next line.
        QCoreApplication::sendEvent(v, &otra);
        segundo_aceptado = otra.isAccepted();
        // The box has to be dismissed for the outer close() to go on. The second event is already
        // settled by then.
        VigilanteDeModales::pulsar(w, QStringLiteral("Aceptar"));
    });
    EXPECT_FALSE(v->close());
    EXPECT_FALSE(segundo_aceptado);
    EXPECT_TRUE(v->isVisible());
    // One box and one count in spite of two close events: the nested one returned before reaching
    // any of the checks.
    EXPECT_EQ(cajas.cuantas(QStringLiteral("Turno de caja abierto")), 1);
    EXPECT_EQ(caja_de(v)->cortes, 1);
    // The mark is cleared: a later close asks again.
    EXPECT_FALSE(v->close());
    EXPECT_EQ(caja_de(v)->cortes, 2);
}

TEST_F(CierreTest, TrasImportarCierraSinCorteNiRespaldo)
{
    abrir_turno();
    db->set_notas_personalizadas({QStringLiteral("nota"), QString(), QString()});
    VentanaPrincipal *v = ventana(admin);
    // The window stays open over a closed connection. An open shift and a note are stored, but
    // neither can be consulted any more, so the window lets go without asking.
    db->close();
    EXPECT_TRUE(v->close());
    // Not even the backup announcement appears, since there is no open database to copy.
    EXPECT_TRUE(cajas.titulos().isEmpty());
    EXPECT_EQ(caja_de(v)->cortes, 0);
    EXPECT_EQ(respaldos_hechos(), 0);
}

TEST_F(CierreTest, UnaBaseImportadaCierraSinCorteNiRespaldoPeroNoConVentaEnEspera)
{
    abrir_turno();
    VentanaPrincipal *v = ventana(admin);
    auto [telefonos, movil] = con_servidores(v);
    // Here the connection stays open and the shift can still be read, so it is this property that
    // skips the count and the backup. The test above reaches the same result through a closed
    // database.
    v->setProperty(VentanaPrincipal::PROPIEDAD_BD_IMPORTADA, true);
    caja_de(v)->en_espera = {venta_en_espera(QStringLiteral("2026-03-02 10:15:00"))};
    EXPECT_FALSE(v->close());
    EXPECT_EQ(cajas.titulos(), QStringList{QStringLiteral("Ventas en espera")});

    caja_de(v)->en_espera.clear();
    EXPECT_TRUE(v->close());
    // The single title is the held sale box of the refused close. The second close added nothing,
    // although the servers were still stopped.
    EXPECT_EQ(cajas.titulos().size(), 1);
    EXPECT_EQ(caja_de(v)->cortes, 0);
    EXPECT_EQ(respaldos_hechos(), 0);
    EXPECT_EQ(movil->apagados, 1);
    // The import stops the servers by name before it swaps the file.
    EXPECT_GE(v->metaObject()->indexOfMethod("apagar_servidores()"), 0);
}

TEST_F(CierreTest, RespaldoDeSalidaFallidoAvisaYCierraIgual)
{
    VentanaPrincipal *v = ventana(admin);
    // The folder is changed after the window is built and before it closes, so the failure happens
    // in the exit backup itself.
    v->carpeta_respaldos = carpeta_imposible();
    EXPECT_TRUE(v->close());
    EXPECT_EQ(cajas.titulos(), (QStringList{"Cerrando el sistema", "Error al respaldar"}));
    // Just the start of the text is compared, because what follows the line break is the error's
    // own detail and varies with the system.
    EXPECT_TRUE(cajas.texto_de(QStringLiteral("Error al respaldar"))
                    .startsWith(QStringLiteral("No se pudo generar la copia de seguridad:\n")));
}

TEST_F(CierreTest, RespaldoPeriodicoCallaYSuFallaSeDiceUnaVez)
{
    VentanaPrincipal *v = ventana(admin);
    // Starting a periodic backup returns before the copy is done. Waiting for it makes the folder
    // count and the failure box settled by the time each check runs.
    const auto respaldar = [v] {
        v->_respaldo_periodico();
        v->esperar_respaldo();
    };
    respaldar();
    EXPECT_EQ(respaldos_hechos(), 1);
    EXPECT_TRUE(cajas.titulos().isEmpty());

    v->carpeta_respaldos = carpeta_imposible();
    respaldar();
    respaldar();
    respaldar();
    // Three failures in a row give one box. The window remembers that it has already told this
    // failure, so a cashier is not interrupted at every tick of the timer.
    EXPECT_EQ(cajas.titulos(), QStringList{QStringLiteral("Error al respaldar")});
    EXPECT_TRUE(cajas.texto_de(QStringLiteral("Error al respaldar"))
                    .startsWith(QStringLiteral("No se pudo generar el respaldo automático "
                                               "periódico:\n")));

    // After a backup that worked, a new failure is told again.
    v->carpeta_respaldos = carpeta.filePath(QStringLiteral("otros"));
    respaldar();
    v->carpeta_respaldos = carpeta_imposible();
    respaldar();
    // Two in total: one for the first run of failures and one for the failure after the good
    // backup, which had cleared the memory of the earlier warning.
    EXPECT_EQ(cajas.cuantas(QStringLiteral("Error al respaldar")), 2);
}

TEST_F(CierreTest, RespaldoPeriodicoDejaCorrerLosRelojesDeLaVentana)
{
    // A file of some 24 MB: its copy and check take long enough for a 20 ms timer to tick
    // several times, but only if the copy is not made on the window's thread.
    db->conn->ejecutar_script(QStringLiteral(
        "BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2400)"
        " INSERT INTO auditoria (fecha, accion, entidad, detalle)"
        " SELECT datetime('now'), 'PRUEBA', 'sistema', hex(randomblob(5000)) FROM n; COMMIT"));
    VentanaPrincipal *v = ventana(admin);
    int tics = 0;
    // This timer lives on the window's thread and ticks only while events are processed. Were the
    // copy made on that thread, the file would be there when _respaldo_periodico() returned, the
    // loop below would not run and the count would stay at 0.
    QTimer reloj;
    reloj.setInterval(20);
    QObject::connect(&reloj, &QTimer::timeout, [&tics] { ++tics; });
    reloj.start();

    v->_respaldo_periodico();
    // Another tick of the periodic timer while the copy runs starts no second copy.
    v->_respaldo_periodico();
    QElapsedTimer espera;
    espera.start();
    // Processes events until the backup shows up in the folder. The limit of 30 seconds turns a
    // copy that never finishes into a failed check instead of an endless loop.
    while (respaldos_hechos() == 0 && espera.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    // The count is taken before waiting for the backup to end, so ticks delivered during that wait
    // cannot help the check pass. Three ticks of 20 ms mean the window stayed responsive for about
    // 60 ms.
    const int tics_durante = tics;
    v->esperar_respaldo();
    EXPECT_EQ(respaldos_hechos(), 1);
    EXPECT_GE(tics_durante, 3);
    EXPECT_TRUE(cajas.titulos().isEmpty());

    // The copy is whole: it opens with the shop's rows.
    Database copia(respaldos::respaldos_ordenados(respaldos_dir()).value(0));
    EXPECT_EQ(copia.contar_auditoria(), db->contar_auditoria());
}

// The backup reminders the window shows beside it: they stop nothing, so no modal watcher sees them.
QList<QMessageBox *> recordatorios(VentanaPrincipal *v)
{
    // Searched afresh at each call, because the boxes belong to the window and may be deleted when
    // events run. Hidden ones are skipped, since a dismissed box can remain a child for a while.
    QList<QMessageBox *> r;
    for (QMessageBox *c : v->findChildren<QMessageBox *>())
        if (c->isVisible() && c->windowTitle() == QStringLiteral("Recordatorio de respaldo"))
            r << c;
    return r;
}

TEST_F(CierreTest, RecordatorioDeRespaldoExternoCadaTreintaDias)
{
    VentanaPrincipal *v = ventana(admin);
    v->avisar_del_respaldo_externo();
    ASSERT_EQ(recordatorios(v).size(), 1);
    EXPECT_TRUE(recordatorios(v)[0]->text().startsWith(
        QStringLiteral("El sistema hace copias de seguridad automáticas, pero todas quedan "
                       "guardadas en esta misma computadora (carpeta «respaldos»).\n\n")));
    EXPECT_TRUE(cajas.titulos().isEmpty());
    // Asked again straight away, the window adds no second reminder: the total stays at one, which
    // is the box still open.
    v->avisar_del_respaldo_externo();
    EXPECT_EQ(recordatorios(v).size(), 1);
    // A database that cannot be asked shows nothing.
    db->close();
    v->avisar_del_respaldo_externo();
    EXPECT_EQ(recordatorios(v).size(), 1);
    // "Aceptar" takes it away.
    recordatorios(v)[0]->button(QMessageBox::Ok)->click();
    // Lets the events of the click run before looking again.
    dejar_correr();
    EXPECT_TRUE(recordatorios(v).isEmpty());
}

TEST_F(CierreTest, ElPrimerCodigoTrasEntrarVaALaCajaAunqueSalgaElRecordatorio)
{
    // The real counter, with an article whose code the reader sends.
    ConFabrica caja_real{QStringLiteral("ventas"), [](const ArgumentosPantalla &a) -> QWidget * {
                             return new TabVentas(a.db, a.empleado_getter, a.oscuro,
                                                  a.on_venta_realizada);
                         }};
    // The article has stock and its own code on the variant, which is what the checkout must find
    // when the reader types it.
    Registro v7501 = Registro::object();
    v7501["stock"] = 10.0;
    v7501["codigo"] = "7501";
    const qint64 lapiz = db->agregar_producto_con_variantes(
        QStringLiteral("Lápiz HB"), QString(), QStringLiteral("Escritura"), 5.0, 8.0, QString(), {v7501});
    const qint64 variante = db->listar_variantes_producto(lapiz).first().entero(QStringLiteral("id"));
    abrir_turno();
    // As the program starts once the login let the cashier in.
    VentanaPrincipal *v = ventana(cajero);
    // Qt reports a focus widget only for the active window, so without activation the wait for the
    // search box below could not succeed.
    v->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(v));
    v->avisar_del_respaldo_externo();
    ASSERT_EQ(recordatorios(v).size(), 1);
    auto *caja = qobject_cast<TabVentas *>(v->_pagina(QStringLiteral("ventas")));
    ASSERT_NE(caja, nullptr);
    // Focus may settle a little after the reminder appears, hence the wait of up to five seconds.
    // On failure the message names the class that holds the focus, or "nadie" if nothing does.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == caja->busqueda; }, 5000))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                         : "nadie");
    // The keys go to whatever has the focus and not to the search box directly, as a reader's
    // would. If the reminder had kept the focus, the code would end there and the cart would stay
    // empty.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("7501"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_EQ(caja->carrito().size(), 1);
    EXPECT_EQ(entero_de(caja->carrito()[0], "variante_id"), variante);
    // The notice is still there to be read.
    EXPECT_EQ(recordatorios(v).size(), 1);
}

// ---- User switch --------------------------------------------------------------------------

class CambioDeUsuarioTest : public CierreTest
{
protected:
    // A window whose login, when it opens, lets `quien_entra` in with its password, or is
    // closed when nobody is given.
    VentanaPrincipal *ventana_que_pide(const Fila &empleado, std::optional<Fila> quien_entra)
    {
        // The login answer can be set after the window exists, since the login opens only when a
        // switch is asked for.
        VentanaPrincipal *v = ventana(empleado);
        que_entre(quien_entra);
        return v;
    }
    void que_entre(std::optional<Fila> quien_entra)
    {
        // The employee is captured by value because the handler runs later, when the login opens,
        // and the argument of this call is gone by then.
        cajas.al_abrirse(QStringLiteral("Iniciar sesión"), [this, quien_entra](QWidget *w) {
            ++logins;
            auto *login = qobject_cast<VentanaLogin *>(w);
            ASSERT_NE(login, nullptr);
            // Closing the login without entering stands for a cashier who changes their mind.
            if (!quien_entra) {
                login->close();
                return;
            }
            const QString usuario = quien_entra->texto(QStringLiteral("usuario"));
            // The list is searched by the data behind each entry, the user name, so the test does
            // not depend on how the entry is displayed.
            login->lista_usuarios->setCurrentIndex(login->lista_usuarios->findData(usuario));
            login->campo_password->setText(claves.value(usuario));
            login->boton_entrar->click();
        });
    }
    void elegir(const QString &boton)
    {
        cajas.al_abrirse(QStringLiteral("Turno de caja abierto"),
                         [boton](QWidget *w) { VigilanteDeModales::pulsar(w, boton); });
    }
    // Starts at zero in each test because the fixture is built anew. A test that loops over cases
    // has to reset it itself.
    int logins = 0;
    const QHash<QString, QString> claves{{QStringLiteral("dueña"), QStringLiteral("clave1")},
                                         {QStringLiteral("caja1"), QStringLiteral("clave2")}};
};

TEST_F(CambioDeUsuarioTest, VentaEnEsperaLoImpide)
{
    VentanaPrincipal *v = ventana_que_pide(admin, cajero);
    caja_de(v)->en_espera = {venta_en_espera(QString())};
    // Goes through the button and not the method, so the connection between them is covered too.
    v->btn_cambiar_usuario->click();
    EXPECT_EQ(cajas.titulos(), QStringList{QStringLiteral("Ventas en espera")});
    EXPECT_EQ(cajas.texto_de(QStringLiteral("Ventas en espera")), VENTA_PENDIENTE_AL_CAMBIAR);
    EXPECT_EQ(caja_de(v)->reanudadas, 1);
    EXPECT_EQ(logins, 0);
    // The fixture's own window is not registered as the live one; a completed switch does that. A
    // null here therefore means that no switch took place.
    EXPECT_EQ(ventana_principal_viva(), nullptr);
}

TEST_F(CambioDeUsuarioTest, SoloCambiarDejaElTurnoAlSiguiente)
{
    abrir_turno();
    db->set_notas_personalizadas(
        {QStringLiteral("Para el turno de la tarde"), QString(), QString()});
    VentanaPrincipal *v = ventana_que_pide(admin, cajero);
    auto [telefonos, movil] = con_servidores(v);
    elegir(QStringLiteral("Solo cambiar de usuario"));
    v->_cambiar_usuario();

    EXPECT_EQ(logins, 1);
    EXPECT_EQ(caja_de(v)->cortes, 0);
    // No "Cerrando el sistema" box: a switch hands the shop to another employee and makes no exit
    // backup.
    EXPECT_EQ(cajas.titulos(), (QStringList{"Turno de caja abierto", "Iniciar sesión"}));
    VentanaPrincipal *nueva = ventana_principal_viva();
    ASSERT_NE(nueva, nullptr);
    ASSERT_NE(nueva, v);
    EXPECT_EQ(nueva->empleado.texto(QStringLiteral("usuario")), QStringLiteral("caja1"));
    // The first call returns a function and the second asks it for the user, the same way a screen
    // would learn who is working.
    EXPECT_EQ(nueva->empleado_getter()(), QStringLiteral("caja1"));
    EXPECT_TRUE(nueva->isVisible());
    EXPECT_FALSE(nueva->isMaximized());
    EXPECT_EQ(nueva->btn_turno->text(), QStringLiteral("🔒 Cerrar turno"));
    EXPECT_EQ(nueva->boton_de(QStringLiteral("auditoria")), nullptr);
    EXPECT_TRUE(nueva->reloj_respaldo->isActive());
    EXPECT_TRUE(nueva->testAttribute(Qt::WA_DeleteOnClose));

    // The old window is retired: hidden, its timers and servers stopped, no backup made.
    EXPECT_FALSE(v->isVisible());
    EXPECT_FALSE(v->reloj_respaldo->isActive());
    EXPECT_FALSE(v->reloj_contadores->isActive());
    EXPECT_FALSE(v->reloj_telefono->isActive());
    EXPECT_EQ(telefonos->apagados, 1);
    EXPECT_EQ(movil->apagados, 1);
    EXPECT_EQ(respaldos_hechos(), 0);
    EXPECT_TRUE(hay_turno());
    // The note stays for the next employee.
    EXPECT_EQ(texto_entero_de_barra(nueva->btn_notas), QStringLiteral("📝 Notas (1)"));

    // Released once the events run; the new window goes on.
    QPointer<VentanaPrincipal> vieja = v;
    // The old window was marked for deferred deletion, which ordinary event processing outside a
    // running loop may leave pending. Sending those events by hand makes the deletion happen here,
    // and the QPointer turns null when it does.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(vieja.isNull());
    EXPECT_EQ(ventana_principal_viva(), nueva);
}

TEST_F(CambioDeUsuarioTest, SoloElCorteDejaAlMismoEmpleado)
{
    abrir_turno();
    VentanaPrincipal *v = ventana_que_pide(admin, cajero);
    // The count really closes the shift here, so the check that the login did not open shows that
    // the choice of button ends the flow, not a failed count.
    caja_de(v)->al_contar = [this] { cerrar_turno_abierto(); };
    elegir(QStringLiteral("Solo hacer corte de caja"));
    v->_cambiar_usuario();
    EXPECT_EQ(caja_de(v)->cortes, 1);
    EXPECT_EQ(logins, 0);
    EXPECT_EQ(ventana_principal_viva(), nullptr);
    EXPECT_TRUE(v->isVisible());
    EXPECT_FALSE(hay_turno());
    EXPECT_EQ(v->btn_turno->text(), QStringLiteral("💰 Abrir turno"));
}

struct CasoDeCambio
{
    const char *boton;
    // Whether the fake count closes the shift. When false the checkout is still called, but the
    // shift stays open as if the cashier had cancelled.
    bool corte_hecho;
    int cortes;
    int logins;
    bool cambia;
};

TEST_F(CambioDeUsuarioTest, ConTurnoAbiertoSegunLaEleccion)
{
    // The last two rows press the same button: a count left unfinished stops the switch before the
    // login, and a finished one lets it go on. "Cancelar" reaches neither the count nor the login.
    const CasoDeCambio casos[] = {
        {"Cancelar", false, 0, 0, false},
        {"Cambiar y hacer corte de caja", false, 1, 0, false},
        {"Cambiar y hacer corte de caja", true, 1, 1, true},
    };
    for (const CasoDeCambio &caso : casos) {
        SCOPED_TRACE(std::string(caso.boton) + (caso.corte_hecho ? " (contado)" : ""));
        logins = 0;
        // Closing and opening again gives each row a fresh open shift, whatever the previous row
        // left behind.
        cerrar_turno_abierto();
        abrir_turno();
        // Clears the live window so that the check below speaks of this row alone. Deleting a null
        // pointer does nothing, which covers the rows where no switch has happened yet.
        delete ventana_principal_viva();
        VentanaPrincipal *v = ventana_que_pide(admin, cajero);
        if (caso.corte_hecho)
            caja_de(v)->al_contar = [this] { cerrar_turno_abierto(); };
        elegir(QString::fromUtf8(caso.boton));
        v->_cambiar_usuario();
        EXPECT_EQ(caja_de(v)->cortes, caso.cortes);
        EXPECT_EQ(logins, caso.logins);
        EXPECT_EQ(ventana_principal_viva() != nullptr, caso.cambia);
        EXPECT_EQ(v->isVisible(), !caso.cambia);
        EXPECT_EQ(hay_turno(), !caso.corte_hecho);
    }
}

TEST_F(CambioDeUsuarioTest, LoginCanceladoDejaTodoComoEstaba)
{
    VentanaPrincipal *v = ventana_que_pide(admin, std::nullopt);
    auto [telefonos, movil] = con_servidores(v);
    v->_cambiar_usuario();
    EXPECT_EQ(logins, 1);
    EXPECT_EQ(cajas.titulos(), QStringList{QStringLiteral("Iniciar sesión")});
    EXPECT_EQ(ventana_principal_viva(), nullptr);
    EXPECT_TRUE(v->isVisible());
    EXPECT_TRUE(v->reloj_respaldo->isActive());
    // The servers are still running and still owned by the window. They are given up after a
    // successful login and not before, so backing out needs no restart.
    EXPECT_EQ(telefonos->apagados + movil->apagados, 0);
    EXPECT_NE(v->servidor_telefonos, nullptr);
}

TEST_F(CambioDeUsuarioTest, SinTurnoPasaDirectoAlLogin)
{
    VentanaPrincipal *v = ventana_que_pide(cajero, admin);
    v->_cambiar_usuario();
    EXPECT_EQ(cajas.titulos(), QStringList{QStringLiteral("Iniciar sesión")});
    ASSERT_NE(ventana_principal_viva(), nullptr);
    EXPECT_EQ(ventana_principal_viva()->etiqueta_empleado->texto_completo(),
              QStringLiteral("Rosa Elena Marín (Administrador)"));
    EXPECT_NE(ventana_principal_viva()->boton_de(QStringLiteral("auditoria")), nullptr);

    // A second switch from the new window replaces it as the live one.
    VentanaPrincipal *segunda = ventana_principal_viva();
    que_entre(cajero);
    segunda->_cambiar_usuario();
    // Lets the retired window be released. Its destruction must not clear the record of the live
    // window, which by now is the newer one.
    dejar_correr();
    ASSERT_NE(ventana_principal_viva(), nullptr);
    EXPECT_EQ(ventana_principal_viva()->empleado.texto(QStringLiteral("usuario")),
              QStringLiteral("caja1"));
}

#!/usr/bin/env bash
# The real program, copied into a fresh folder, started on a virtual screen and driven with the
# keyboard as a person would: first run, login, single-instance lock and remote-register lock,
# with the exit code of every start.
#
#   arranque.sh <velostra executable>
# With VELOSTRA_CAPTURAS=<folder> it also leaves screenshots of the wizard and the login there.
# Exits 77 (skipped) when the X tools are missing.
set -u

EXE="$(readlink -f "${1:?falta el ejecutable}")"
for herramienta in xvfb-run xdotool; do
    if ! command -v "$herramienta" >/dev/null 2>&1; then
        echo "falta $herramienta: prueba omitida"
        exit 77
    fi
done
if [ "${VELOSTRA_EN_PANTALLA:-}" != 1 ]; then
    exec xvfb-run -a -s "-screen 0 1366x768x24" env VELOSTRA_EN_PANTALLA=1 bash "$0" "$@"
fi
unset QT_QPA_PLATFORM

# The program's LAN servers listen on every interface at the shop's ports: each copy runs in a
# network namespace of its own (only a loopback, down), so the test opens nothing on this
# machine's network and never takes the ports of a program already running here.
AISLAR=()
if unshare -n true 2>/dev/null; then
    AISLAR=(unshare -n)
elif unshare -rn true 2>/dev/null; then
    AISLAR=(unshare -rn)
else
    echo "no hay espacios de red (unshare -n): prueba omitida para no escuchar en la red"
    exit 77
fi

CARPETA="$(mktemp -d)"
PIDS=()
limpiar() {
    for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null; done
    rm -rf "$CARPETA"
}
trap limpiar EXIT
cp "$EXE" "$CARPETA/velostra"

fallar() {
    echo "FALLA: $*" >&2
    captura "falla"
    exit 1
}
ok() { echo "ok: $*"; }

captura() {
    if [ -n "${VELOSTRA_CAPTURAS:-}" ] && command -v import >/dev/null 2>&1; then
        mkdir -p "$VELOSTRA_CAPTURAS"
        import -window root "$VELOSTRA_CAPTURAS/$1.png"
    fi
}

# arrancar VAR args…: starts the copied program and puts its process id in VAR.
arrancar() {
    local __var="$1"
    shift
    "${AISLAR[@]}" "$CARPETA/velostra" "$@" >>"$CARPETA/salida.txt" 2>&1 &
    local pid=$!
    PIDS+=("$pid")
    printf -v "$__var" '%s' "$pid"
}

# ventana PID REGEX [SEGUNDOS]: prints the id of a visible window of that process whose title
# matches, waiting for it; empty when none appears in time. Every wait here ends as soon as what
# it waits for happens; its ceiling only bounds a failure, and is generous: a program starting on
# a machine whose every core is busy may take many seconds to show a window.
ventana() {
    local pid="$1" patron="$2" limite="${3:-20}" w=""
    for _ in $(seq $((limite * 10))); do
        w="$(xdotool search --all --onlyvisible --pid "$pid" --name "$patron" 2>/dev/null | head -1)"
        [ -n "$w" ] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    echo "$w"
}

# exigir_ventana VAR PID REGEX [SEGUNDOS]: as `ventana`, into VAR; the test fails without it.
# (Titles are matched without their accented letters: xdotool reads the Latin-1 name.)
exigir_ventana() {
    local __var="$1" w
    w="$(ventana "$2" "$3" "${4:-60}")"
    [ -n "$w" ] || fallar "no apareció la ventana «$3» del proceso $2"
    # Let the dialog finish painting and take the keyboard.
    sleep 0.4
    printf -v "$__var" '%s' "$w"
}

# cerrada PID REGEX [SEGUNDOS]: waits until no visible window of that process matches; fails
# when one is still there after the ceiling.
cerrada() {
    local pid="$1" patron="$2" limite="${3:-60}"
    for _ in $(seq $((limite * 10))); do
        [ -z "$(xdotool search --all --onlyvisible --pid "$pid" --name "$patron" 2>/dev/null | head -1)" ] && return 0
        sleep 0.1
    done
    return 1
}

enfocar() { xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"; sleep 0.1; }
teclear() {
    enfocar "$1"
    xdotool type --delay 15 "$2"
}
tecla() {
    enfocar "$1"
    shift
    xdotool key --delay 60 "$@"
}

# salida VAR PID [SEGUNDOS]: waits for the process and puts its exit code in VAR ("vivo" when it
# is still running after the wait). Runs in this shell: only the parent can collect the code.
salida() {
    local __var="$1" pid="$2" limite="${3:-60}" codigo
    for _ in $(seq $((limite * 10))); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        codigo=vivo
    else
        wait "$pid"
        codigo=$?
    fi
    printf -v "$__var" '%s' "$codigo"
}

# A picture for the logo (a gradient when ImageMagick is there, else a small PNG).
LOGO="$CARPETA/fuera/marca.png"
mkdir -p "$CARPETA/fuera"
if command -v convert >/dev/null 2>&1; then
    convert -size 320x120 gradient:'#1565c0-#1ccfd4' "$LOGO"
else
    printf '%s' 'iVBORw0KGgoAAAANSUhEUgAAAAIAAAABCAIAAAB7QOjdAAAAEElEQVR4nGMQzXjPwMDAAAAIdAIKNzyqPQAAAABJRU5ErkJggg==' | base64 -d >"$LOGO"
fi

# ---- 1. First start: no employee, so the wizard ---------------------------------------------
arrancar A
exigir_ventana W "$A" '^Bienvenido$'
ok "sin empleados aparece la bienvenida"
[ -f "$CARPETA/velostra.lock" ] || fallar "no se creó velostra.lock junto a la base"
teclear "$W" "Papeleria La Pluma"
# Tab reaches "Elegir logo…"; the file dialog takes the typed path.
tecla "$W" Tab space
exigir_ventana D "$A" 'Elegir el logo de tu negocio'
captura dialogo_logo
teclear "$D" "$LOGO"
tecla "$D" Return
# On a busy machine the dialog may take a while to go: the keys for the wizard wait for it.
cerrada "$A" 'Elegir el logo de tu negocio' || fallar "el diálogo del logo no se cerró"
sleep 0.4
captura bienvenida
tecla "$W" shift+Tab Return

exigir_ventana W "$A" 'Crear cuenta de administrador'
teclear "$W" "Lupita Perez Gomez"
tecla "$W" Tab
teclear "$W" "lupita"
tecla "$W" Tab
teclear "$W" "clave1"
tecla "$W" Tab
teclear "$W" "clave1"
captura administrador
tecla "$W" Return

exigir_ventana LOGIN "$A" '^Iniciar sesi' 90
ok "tras el asistente se abre el inicio de sesión"
captura login
[ -f "$CARPETA/logo.png" ] || fallar "el logo elegido no quedó como logo.png"

# ---- 2. A second copy on the same database is refused ---------------------------------------
arrancar B
exigir_ventana W "$B" '^El sistema ya est.*abierto$'
captura ya_abierto
tecla "$W" Return
salida RC "$B"
[ "$RC" = 1 ] || fallar "la segunda copia no terminó con código 1 (salió: $RC)"
ok "segunda copia sobre la misma base: «El sistema ya está abierto» y código 1"

# ---- 3. Another database starts, and cancelling its wizard ends with 0 ----------------------
arrancar C "$CARPETA/otra.db"
exigir_ventana W "$C" '^Bienvenido$'
ok "otra base de datos arranca aunque la primera esté abierta"
tecla "$W" Escape
exigir_ventana W "$C" 'Crear cuenta de administrador'
tecla "$W" Escape
exigir_ventana W "$C" '^Salir$'
# "No" is the default answer: Tab moves to "Sí", space presses it.
tecla "$W" Tab space
salida RC "$C"
[ "$RC" = 0 ] || fallar "cancelar el asistente no terminó con código 0 (salió: $RC)"
ok "cancelar el asistente termina con código 0"
[ -f "$CARPETA/otra.lock" ] || fallar "no se creó otra.lock"

# ---- 4. A wrong password is refused; cancelling the login ends with 0 -----------------------
teclear "$LOGIN" "equivocada"
tecla "$LOGIN" Return
sleep 1
[ -n "$(ventana "$A" '^Iniciar sesi' 1)" ] || fallar "una contraseña equivocada cerró el inicio de sesión"
salida RC "$A" 0
[ "$RC" = vivo ] || fallar "una contraseña equivocada terminó el programa (salió: $RC)"
captura login_rechazado
ok "una contraseña equivocada no entra"
tecla "$LOGIN" Escape
salida RC "$A"
[ "$RC" = 0 ] || fallar "cancelar el inicio de sesión no terminó con código 0 (salió: $RC)"
ok "cancelar el inicio de sesión termina con código 0"

# ---- 5. The next start goes straight to the login, and the right password gets in -----------
arrancar E
exigir_ventana W "$E" '^Iniciar sesi'
[ -z "$(ventana "$E" '^Bienvenido$' 1)" ] || fallar "el asistente volvió a salir con un empleado ya creado"
ok "el segundo arranque muestra el inicio de sesión"
teclear "$W" "clave1"
tecla "$W" Return
# Without an open shift the start asks the drawer's amount and confirms it.
exigir_ventana W "$E" '^Abrir turno de caja$'
teclear "$W" "500"
tecla "$W" Return
exigir_ventana W "$E" '^Confirmar apertura de turno$'
tecla "$W" Return
exigir_ventana W "$E" 'Velostra' 90
ok "con la contraseña correcta se abre la ventana principal"
captura principal
kill "$E"
salida RC "$E"

# ---- 6. Remote-register mode has its own lock -----------------------------------------------
arrancar T1 --terminal "$CARPETA/velostra.db"
exigir_ventana W1 "$T1" '^Terminal de caja$'
[ -f "$CARPETA/terminal/terminal.lock" ] || fallar "el modo de caja remota no tomó terminal/terminal.lock"
[ ! -e "$CARPETA/terminal/terminal.db" ] || fallar "el modo de caja remota creó terminal.db"
arrancar T2 --terminal
exigir_ventana W "$T2" '^La terminal ya est.*abierta$'
tecla "$W" Return
salida RC "$T2"
[ "$RC" = 1 ] || fallar "la segunda caja remota no terminó con código 1 (salió: $RC)"
ok "segunda caja remota: «La terminal ya está abierta» y código 1"
# The shop's program and a remote register on one computer do not block each other.
arrancar P
exigir_ventana W "$P" '^Iniciar sesi'
tecla "$W" Escape
salida RC "$P"
[ "$RC" = 0 ] || fallar "el programa junto a una caja remota no terminó con 0 (salió: $RC)"
kill "$T1"
salida RC "$T1"
[ "$RC" != vivo ] || fallar "la caja remota no terminó"
ok "la caja remota y el programa conviven"

echo "todo bien"

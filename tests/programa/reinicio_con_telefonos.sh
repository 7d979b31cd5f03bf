#!/usr/bin/env bash
# The real program after phones synced: started from a copied executable on a virtual screen,
# a phone (Python's own Fernet and json) syncs 100 times against the phone server, the program
# ends, and the next start, at once, listens again on both shop ports (45455 and 45463) and
# answers the phone.
#
#   reinicio_con_telefonos.sh <velostra executable> <tienda_preparada executable>
# Exits 77 (skipped) when the X tools, network namespaces or Python's cryptography are missing.
set -u

EXE="$(readlink -f "${1:?falta el ejecutable}")"
PREPARAR="$(readlink -f "${2:?falta tienda_preparada}")"
for herramienta in xvfb-run xdotool ss ip; do
    if ! command -v "$herramienta" >/dev/null 2>&1; then
        echo "falta $herramienta: prueba omitida"
        exit 77
    fi
done
PYTHON=""
for p in /usr/bin/python3 "$(command -v python3)"; do
    if [ -n "$p" ] && "$p" -c "import cryptography.fernet" 2>/dev/null; then PYTHON="$p"; break; fi
done
[ -n "$PYTHON" ] || { echo "sin python3 con cryptography: prueba omitida"; exit 77; }

if [ "${VELOSTRA_EN_PANTALLA:-}" != 1 ]; then
    exec xvfb-run -a -s "-screen 0 1366x768x24" env VELOSTRA_EN_PANTALLA=1 bash "$0" "$@"
fi
unset QT_QPA_PLATFORM
# The shop's ports are fixed: the program and the phone share a network namespace of their own,
# with only its loopback up, so nothing listens on this machine's network and no program already
# running here is in the way. The connections the phone leaves behind stay in that namespace, as
# they would on the shop's computer.
if [ "${VELOSTRA_AISLADO:-}" != 1 ]; then
    for forma in "unshare -n" "unshare -rn"; do
        if $forma true 2>/dev/null; then
            exec $forma env VELOSTRA_AISLADO=1 bash "$0" "$@"
        fi
    done
    echo "no hay espacios de red (unshare -n): prueba omitida para no escuchar en la red"
    exit 77
fi
ip link set lo up || { echo "no se pudo levantar la interfaz local: prueba omitida"; exit 77; }

CARPETA="$(mktemp -d)"
# The protection key of the pairing keys lives with the user's settings, never in the program's
# folder: a folder of this test's own.
export XDG_CONFIG_HOME="$(mktemp -d)"
PIDS=()
limpiar() {
    for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null; done
    rm -rf "$CARPETA" "$XDG_CONFIG_HOME"
}
trap limpiar EXIT
cp "$EXE" "$CARPETA/velostra"

captura() {
    if [ -n "${VELOSTRA_CAPTURAS:-}" ] && command -v import >/dev/null 2>&1; then
        mkdir -p "$VELOSTRA_CAPTURAS"
        import -window root "$VELOSTRA_CAPTURAS/$1.png"
    fi
}
fallar() {
    echo "FALLA: $*" >&2
    captura "falla"
    ss -tan >&2
    tail -20 "$CARPETA/salida.txt" >&2
    exit 1
}
ok() { echo "ok: $*"; }

CLAVE="$("$PREPARAR" "$CARPETA/velostra.db")" || fallar "no se pudo preparar la tienda"
[ -n "$CLAVE" ] || fallar "la tienda no dio la clave de los teléfonos"

# escucha PUERTO: true while something listens on the port in this namespace.
escucha() { ss -Hltn "sport = :$1" | grep -q .; }

# arrancar VAR: starts the copied program, logs in and waits for the main window and both ports
# (the phone server starts once the window is up). Every wait ends as soon as what it waits for
# happens; its ceiling only bounds a failure.
arrancar() {
    local __var="$1" pid w=""
    "$CARPETA/velostra" >>"$CARPETA/salida.txt" 2>&1 &
    pid=$!
    PIDS+=("$pid")
    for _ in $(seq 600); do
        w="$(xdotool search --all --onlyvisible --pid "$pid" --name '^Iniciar sesi' 2>/dev/null | head -1)"
        [ -n "$w" ] && break
        kill -0 "$pid" 2>/dev/null || fallar "el programa terminó antes del inicio de sesión"
        sleep 0.1
    done
    [ -n "$w" ] || fallar "no apareció el inicio de sesión"
    sleep 0.4
    xdotool windowfocus --sync "$w" 2>/dev/null || xdotool windowfocus "$w"
    xdotool type --delay 15 "clave1"
    xdotool key --delay 60 Return
    for _ in $(seq 900); do
        escucha 45455 && escucha 45463 && break
        kill -0 "$pid" 2>/dev/null || fallar "el programa terminó tras el inicio de sesión"
        sleep 0.1
    done
    printf -v "$__var" '%s' "$pid"
}

# sincronizar VECES: a phone asks for the snapshot, then for it again VECES-1 times with the
# fingerprint it holds, as a phone does at every sync; each answer must open with the key.
sincronizar() {
    "$PYTHON" - "$CLAVE" "$1" <<'PY'
import base64, hashlib, http.client, json, sys
from cryptography.fernet import Fernet
clave, veces = sys.argv[1], int(sys.argv[2])
f = Fernet(base64.urlsafe_b64encode(hashlib.sha256(clave.encode('utf-8')).digest()))
def pedir(datos):
    texto = json.dumps(datos, sort_keys=True, separators=(',', ':'), ensure_ascii=False)
    sobre = {'tipo': 'movil_pedido', 'version': 1, 'cifrado': {'kdf': 'sha256-directo'},
             'carga': f.encrypt(texto.encode('utf-8')).decode('ascii')}
    c = http.client.HTTPConnection('127.0.0.1', 45463, timeout=30)
    c.request('POST', '/movil/foto', body=json.dumps(sobre).encode('utf-8'),
              headers={'Content-Type': 'application/json'})
    r = c.getresponse()
    cuerpo = r.read()
    c.close()
    if r.status != 200:
        sys.exit('estado %d: %s' % (r.status, cuerpo[:200]))
    return json.loads(f.decrypt(json.loads(cuerpo)['carga'].encode('ascii')))
foto = pedir({})
huella = foto['huella']
for _ in range(veces - 1):
    if not pedir({'huella': huella}).get('sin_cambios'):
        sys.exit('la foto cambió sin que nada cambiara')
print(huella)
PY
}

arrancar A
escucha 45455 && escucha 45463 || fallar "el programa no quedó escuchando en 45455 y 45463"
ok "el programa escucha en 45455 y 45463"
captura principal
sincronizar 100 >/dev/null || fallar "el teléfono no pudo sincronizar 100 veces"
ok "un teléfono sincronizó 100 veces"
[ "$(ss -Htan state time-wait "sport = :45463" | wc -l)" -gt 0 ] ||
    echo "aviso: no quedaron conexiones esperando su cierre en 45463"

# The program ends; the phone's last connections are still waiting out their close.
kill "$A"
for _ in $(seq 300); do kill -0 "$A" 2>/dev/null || break; sleep 0.1; done
kill -0 "$A" 2>/dev/null && fallar "el programa no terminó"
wait "$A" 2>/dev/null
ok "el programa terminó ($(ss -Htan state time-wait "sport = :45463" | wc -l) conexiones de teléfono por cerrar)"

arrancar B
escucha 45455 || fallar "al volver a arrancar, 45455 no quedó escuchando"
escucha 45463 || fallar "al volver a arrancar, 45463 no quedó escuchando"
ok "al volver a arrancar enseguida escuchan 45455 y 45463"
sincronizar 1 >/dev/null || fallar "tras volver a arrancar el teléfono no pudo sincronizar"
ok "tras volver a arrancar el teléfono sincroniza"
captura reinicio
echo "todo bien"

// Run by desktop.test.mjs as a program of its own: starts a desktop, has its bus
// start the stand-in of lingerer.py on demand (which writes its pid to the file
// named by the first argument), stops the desktop and then has nothing left to do.
// Prints one JSON line: the desktop's folder.
import fs from 'node:fs';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { startDesktop } from './desktop.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const NAME = 'org.brimtile.Test.Lingerer';

const desktop = await startDesktop();
const { env } = desktop;
const root = path.dirname(env.XDG_RUNTIME_DIR);
const pidFile = process.argv[2];
// A services folder the session bus reads: the user's own.
const services = path.join(env.XDG_DATA_HOME, 'dbus-1', 'services');
fs.mkdirSync(services, { recursive: true });
fs.writeFileSync(path.join(services, `${NAME}.service`),
  `[D-BUS Service]\nName=${NAME}\nExec=/usr/bin/python3 ${path.join(here, 'lingerer.py')} ${NAME} ${pidFile}\n`);
execFileSync('dbus-send', [`--bus=${env.DBUS_SESSION_BUS_ADDRESS}`, '--print-reply', '--dest=org.freedesktop.DBus',
  '/org/freedesktop/DBus', 'org.freedesktop.DBus.StartServiceByName', `string:${NAME}`, 'uint32:0'], { timeout: 20000 });
await desktop.stop();
console.log(JSON.stringify({ root }));

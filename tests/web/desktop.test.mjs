// The desktop of the test's own (desktop.mjs) ends everything it started. A
// program that its bus starts on demand and that outlives the bus, holding the
// output the bus daemon gave it (as a portal backend may), must neither stay
// behind nor keep the test's program from ending.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { alive } from './desktop.mjs';
import { tempDir } from './support.mjs';

describe('a desktop of the test\'s own', () => {
  it('ends what its bus started, and its program then ends by itself', async () => {
    const pidFile = path.join(tempDir('lingerer'), 'pid');
    const child = spawn(process.execPath, ['lingering-desktop.mjs', pidFile], { stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    let err = '';
    child.stdout.on('data', (chunk) => { out += chunk; });
    child.stderr.on('data', (chunk) => { err += chunk; });
    const exit = await new Promise((resolve) => {
      const timer = setTimeout(() => resolve('still running after 60 s'), 60000);
      child.once('exit', (code, signal) => { clearTimeout(timer); resolve(signal ?? code); });
    });
    const pid = fs.existsSync(pidFile) ? Number(fs.readFileSync(pidFile, 'utf8')) : 0;
    const lingered = pid > 0 && alive(pid);
    // Whatever the outcome, this test leaves nothing running either.
    if (exit !== 0) child.kill('SIGKILL');
    if (lingered) process.kill(pid, 'SIGKILL');
    assert.equal(exit, 0, `${out}\n${err}`);
    assert.ok(pid > 0, 'the bus did not start the stand-in');
    assert.equal(lingered, false, `the stand-in ${pid} outlived the desktop`);
    // The stand-in did write to the output it got from the bus daemon.
    const { root } = JSON.parse(out.trim().split('\n').pop());
    assert.match(fs.readFileSync(path.join(root, 'bus.log'), 'utf8'), /org\.brimtile\.Test\.Lingerer lingers/);
  });
});

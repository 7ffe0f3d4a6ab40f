// Renders the deck's app icons (PNG, for home screens) from resources/web/icons/app.svg.
// Run by hand after changing the picture: node tests/web/make-icons.mjs
import fs from 'node:fs';
import path from 'node:path';
import { launchBrowser, webRoot } from './support.mjs';

const svg = fs.readFileSync(path.join(webRoot, 'icons/app.svg'), 'utf8');
// Full-bleed forms (no rounded corners, the system rounds them) put the tiles on the
// gradient square; the maskable one keeps them inside the middle 80 %.
const fullBleed = (scale) => svg
  .replace('rx="112"', 'rx="0"')
  .replace('<g fill="#fff">', `<g fill="#fff" transform="translate(256 256) scale(${scale}) translate(-256 -256)">`);
const icons = [
  { file: 'app-180.png', size: 180, source: fullBleed(1) },
  { file: 'app-192.png', size: 192, source: svg },
  { file: 'app-512.png', size: 512, source: svg },
  { file: 'app-maskable-512.png', size: 512, source: fullBleed(0.78) },
];

const browser = await launchBrowser();
const page = await browser.newPage();
for (const icon of icons) {
  await page.setViewportSize({ width: icon.size, height: icon.size });
  const data = `data:image/svg+xml;base64,${Buffer.from(icon.source).toString('base64')}`;
  await page.setContent(`<style>html,body{margin:0;background:transparent}img{display:block;width:${icon.size}px;height:${icon.size}px}</style><img src="${data}">`);
  await page.locator('img').evaluate((img) => img.decode());
  await page.screenshot({ path: path.join(webRoot, 'icons', icon.file), omitBackground: true });
}
await browser.close();

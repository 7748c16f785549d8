// Browser test of what the owner sees before deciding: the review page's pictures (a kept PNG
// scaled to fit, a kept animated GIF that keeps moving, the sea's picture of a bottle the reports
// sent back, with its reports), razi's own settings page saving and refusing, and deleting the
// stored mail code. The pictures are checked on the rendered pixels of the page's screenshots.
//
//   node review_settings.e2e.js --host build/dev/razi-host --plugin build/dev/librazi.so --shots DIR
//
// Exit status 0 when every check passes, 77 when Chromium or playwright-core is missing.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const { png } = require('./harness');
const h = require('./harness').setup();

const { check, control, shot } = h;

// ---- Pictures --------------------------------------------------------------------------------
// A w x h animated GIF looping for ever: one frame per colour ([r, g, b], at most four), each
// shown `delay` hundredths of a second. The pixels are coded as literal LZW codes of 3 bits with
// a clear code before every pair, so the code size never grows.
function animatedGif(w, h, colours, delay) {
  const u16 = (n) => Buffer.from([n & 0xff, n >> 8]);
  const palette = Buffer.alloc(12);
  colours.forEach((c, i) => palette.set(c, i * 3));
  const codes = [];
  for (let i = 0; i < w * h; i += 2) codes.push(4, 0, 0);  // clear, two pixels
  codes.push(5);  // end
  const frame = (index) => {
    const bytes = [];
    let acc = 0, bits = 0;
    for (const code of codes) {
      acc |= (code === 0 ? index : code) << bits;
      // Pixel codes carry the frame's colour index; clear (4) and end (5) stay.
      bits += 3;
      while (bits >= 8) { bytes.push(acc & 0xff); acc >>= 8; bits -= 8; }
    }
    if (bits) bytes.push(acc & 0xff);
    const blocks = [];
    for (let at = 0; at < bytes.length; at += 255) {
      const part = bytes.slice(at, at + 255);
      blocks.push(Buffer.from([part.length, ...part]));
    }
    return Buffer.concat([
      Buffer.from([0x21, 0xf9, 0x04, 0x04]), u16(delay), Buffer.from([0x00, 0x00]),  // graphic control
      Buffer.from([0x2c]), u16(0), u16(0), u16(w), u16(h), Buffer.from([0x00]),       // image
      Buffer.from([0x02]), ...blocks, Buffer.from([0x00]),
    ]);
  };
  return Buffer.concat([
    Buffer.from('GIF89a', 'ascii'), u16(w), u16(h), Buffer.from([0x81, 0x00, 0x00]), palette,
    Buffer.from([0x21, 0xff, 0x0b]), Buffer.from('NETSCAPE2.0', 'ascii'), Buffer.from([0x03, 0x01, 0x00, 0x00, 0x00]),
    ...colours.map((_, i) => frame(i)),
    Buffer.from([0x3b]),
  ]);
}

// The pixels of a screenshot (8-bit RGB or RGBA PNG, not interlaced): pixel(x, y) = [r, g, b].
function readPng(buffer) {
  let at = 8;
  let width, height, channels;
  const data = [];
  while (at < buffer.length) {
    const length = buffer.readUInt32BE(at);
    const type = buffer.toString('ascii', at + 4, at + 8);
    const body = buffer.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      assert.equal(body[8], 8, '8-bit screenshot');
      channels = { 2: 3, 6: 4 }[body[9]];
      assert.ok(channels, 'RGB or RGBA screenshot');
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const out = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    for (let x = 0; x < stride; x++) {
      const value = raw[y * (stride + 1) + 1 + x];
      const a = x >= channels ? out[y * stride + x - channels] : 0;
      const b = y > 0 ? out[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? out[(y - 1) * stride + x - channels] : 0;
      let predicted = 0;
      if (filter === 1) predicted = a;
      else if (filter === 2) predicted = b;
      else if (filter === 3) predicted = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      out[y * stride + x] = (value + predicted) & 0xff;
    }
  }
  return { width, height, pixel: (x, y) => Array.from(out.subarray(y * stride + x * channels, y * stride + x * channels + 3)) };
}

const near = (pixel, colour) => pixel.every((v, i) => Math.abs(v - colour[i]) <= 24);
const RED = [230, 30, 40], GREEN = [30, 190, 60], BLUE = [30, 60, 230];
// Two frames, red and blue, each shown 0.3 s.
const gif = animatedGif(60, 40, [RED, BLUE], 30);

// The picture as the page shows it: a screenshot of the <img> read back as pixels.
async function shownPixels(page) {
  return readPng(await control(page, '图片_漂流瓶').screenshot());
}
// Waits until the <img> shows a loaded picture of its own (not the one before, `before`).
async function pictureShown(page, before) {
  await h.until(() => control(page, '图片_漂流瓶').evaluate((img, old) => img.complete && img.naturalWidth > 0 &&
    !img.classList.contains('empty') && img.getAttribute('src') !== old, before), 'the picture shown');
  return control(page, '图片_漂流瓶').getAttribute('src');
}

// A run folder filled by `fill(runDir, web)`, razi-host with its panel open in Chromium (the
// announcement's failure box dismissed), `fn(page, runDir)`, and everything ended again.
async function withPanel(fill, fn) {
  const web = await h.startWebService((url, res) => { res.writeHead(404); res.end(); });
  const runDir = fs.mkdtempSync(path.join(os.tmpdir(), 'razi-review-settings-'));
  let host, browser;
  try {
    fill(runDir, web);
    host = await h.startHost(runDir);
    browser = await h.openBrowser();
    const page = await browser.context.newPage();
    await page.goto(host.address);
    await h.expectBox(page, '服务器连接失败，请加群：700000007');
    await h.dismissBox(page);
    await fn(page, runDir);
  } finally {
    if (browser) await h.closeBrowser(browser);
    if (host) await h.stopHost(host);
    web.server.close();
    fs.rmSync(runDir, { recursive: true, force: true });
  }
}
const rowOf = (page, number) => page.locator('[data-control="漂流瓶列表框"] tbody tr', { hasText: number });

check('review page: pictures scaled to fit, a GIF animated, reported bottles with their reports', () => withPanel((runDir, web) => {
  h.writeData(runDir, '机器设置.ini', '[接口地址]\n全部=' + web.base + '\n[主人QQ]\nQQ=900001\n');
  h.writeData(runDir, '漂流瓶数据.ini', '[漂流瓶数量]\n数量=3\n');
  h.writeData(runDir, '漂流瓶审核数据.ini',
    '[1007]\n用户QQ=123456\n瓶子内容=一张图\n扔出时间=2024年9月21日14时5分30秒\n图片地址=http://127.0.0.1:1/picture-address-long-enough.png\n' +
    '[1008]\n用户QQ=222222\n瓶子内容=会动的图\n扔出时间=2024年9月21日15时0分0秒\n图片地址=http://127.0.0.1:1/picture-address-long-enough.gif\n' +
    '[1009]\n用户QQ=333333\n瓶子内容=被举报的瓶子\n扔出时间=2024年9月20日9时0分0秒\n');
  h.writeData(runDir, '漂流瓶举报记录.ini', '[1009]\n111111=已审\n123456=已审\n222222=已审\n');
  h.writeData(runDir, '漂流瓶举报移回.ini', '[1009]\n举报次数=3\n移回时间=2024年9月22日8时0分0秒\n');
  const data = h.dataDir(runDir);
  fs.mkdirSync(path.join(data, '漂流瓶待审图片'), { recursive: true });
  fs.mkdirSync(path.join(data, '漂流瓶内容图片'), { recursive: true });
  // 400 x 300, red on the left, green on the right: shown scaled down into the box.
  fs.writeFileSync(path.join(data, '漂流瓶待审图片', '编号1007.png'), png(400, 300, (x) => (x < 200 ? RED : GREEN)));
  fs.writeFileSync(path.join(data, '漂流瓶待审图片', '编号1008.gif'), gif);
  // The sea's picture of 1009 (approval kept its PNG bytes under the ".jpg" name).
  fs.writeFileSync(path.join(data, '漂流瓶内容图片', '编号1009.jpg'), png(120, 120, () => BLUE));
}, async (page) => {
  await control(page, '侧边按钮_游戏设定').click();
  await control(page, '按钮_审核漂流瓶').click();
  await page.locator('.inner.shown[data-inner="审核漂流瓶"]').waitFor();
  await h.until(async () => (await page.locator('[data-control="漂流瓶列表框"] tbody tr').count()) === 3, 'three rows');
  const marks = await page.$$eval('[data-control="漂流瓶列表框"] tbody tr', (trs) => trs.map((tr) => tr.cells[3].textContent));
  assert.deepEqual(marks, ['', '', '被举报']);
  assert.equal(await control(page, '图片_漂流瓶').isVisible(), false, 'no picture before a row is picked');

  // The kept PNG: scaled to fit the box with its proportions, both halves' colours on screen.
  await rowOf(page, '1007').click();
  let src = await pictureShown(page, null);
  const box = await page.locator('.review .picture').boundingBox();
  const img = await control(page, '图片_漂流瓶').boundingBox();
  assert.ok(img.width <= box.width + 0.5 && img.height <= box.height + 0.5, 'inside its box');
  assert.ok(Math.abs(img.width / img.height - 4 / 3) < 0.03, 'proportions kept: ' + img.width + 'x' + img.height);
  assert.ok(img.height >= box.height - 4 || img.width >= box.width - 4, 'fills the box one way');
  const still = await shownPixels(page);
  const y = Math.floor(still.height / 2);
  assert.ok(near(still.pixel(Math.floor(still.width / 4), y), RED), 'left red: ' + still.pixel(Math.floor(still.width / 4), y));
  assert.ok(near(still.pixel(Math.floor((still.width * 3) / 4), y), GREEN), 'right green: ' + still.pixel(Math.floor((still.width * 3) / 4), y));
  await shot(page, '3-审核漂流瓶-图片');

  // The kept GIF: byte for byte as kept, and the picture on screen changes between its frames.
  await rowOf(page, '1008').click();
  src = await pictureShown(page, src);
  const served = await page.evaluate(async () => {
    const answer = await fetch('/api/picture?name=' + encodeURIComponent('图片_漂流瓶'),
      { headers: { 'X-Razi-Session': sessionStorage.getItem('razi-session') } });
    return Array.from(new Uint8Array(await answer.arrayBuffer()));
  });
  assert.deepEqual(Buffer.from(served), gif, 'the GIF as kept');
  const seen = new Set();
  await h.until(async () => {
    const frame = await shownPixels(page);
    const centre = frame.pixel(Math.floor(frame.width / 2), Math.floor(frame.height / 2));
    if (near(centre, RED)) seen.add('red');
    if (near(centre, BLUE)) seen.add('blue');
    return seen.size === 2;
  }, 'both frames of the GIF on screen');
  await shot(page, '3-审核漂流瓶-动图');

  // A bottle the reports sent back: the sea's picture and its reports.
  await rowOf(page, '1009').click();
  src = await pictureShown(page, src);
  const blue = await shownPixels(page);
  assert.ok(near(blue.pixel(Math.floor(blue.width / 2), Math.floor(blue.height / 2)), BLUE), 'the sea picture');
  await h.valueIs(page, '漂流瓶信息', '>>>>>漂流瓶审核信息<<<<<\n\n漂流瓶编号：1009\n漂流瓶内容：被举报的瓶子\n用户QQ：333333\n' +
    '用户昵称：无\n扔出时间：2024年9月20日9时0分0秒\n图片地址：暂无\n举报次数：3次，已移出大海\n移回时间：2024年9月22日8时0分0秒');
  await shot(page, '3-审核漂流瓶-被举报');

  // The picture needs the session like every request, and is named by its control only.
  const refused = await page.evaluate(async () => {
    const plain = await fetch('/api/picture?name=' + encodeURIComponent('图片_漂流瓶'));
    const session = sessionStorage.getItem('razi-session');
    const byPath = await fetch('/api/picture?name=' + encodeURIComponent('../漂流瓶内容图片/编号1009.jpg'),
      { headers: { 'X-Razi-Session': session } });
    return [plain.status, byPath.status];
  });
  assert.deepEqual(refused, [403, 404]);

  // Refreshing empties the picture box.
  await control(page, '按钮_漂流瓶刷新列表').click();
  await h.until(async () => !(await control(page, '图片_漂流瓶').isVisible()), 'no picture after refreshing');
}));

check("razi's settings page saves and refuses; the stored mail code is deleted", () => withPanel((runDir, web) => {
  h.writeData(runDir, '机器设置.ini', '[接口地址]\n全部=' + web.base + '\n[邮箱配置]\n邮箱服务器地址=smtp.163.com\n' +
    '邮箱用户名=razibot\n邮箱授权码=Stored-Code-51f\n');
  h.writeData(runDir, '附加设置.ini', '[签到]\n补签天数=5\n[漂流瓶]\n举报移出次数=4\n');
}, async (page, runDir) => {
  await control(page, '侧边按钮_游戏设定').click();
  await control(page, '按钮_附加设置').click();
  await page.locator('.inner.shown[data-inner="附加设置"]').waitFor();
  const shown = {
    编辑框_本群优先比例: '70', 编辑框_漂流瓶保留天数: '0', 编辑框_举报移出次数: '4', 编辑框_扔瓶间隔秒数: '0',
    编辑框_图片上限KB: '5120', 编辑框_备份保留份数: '7', 编辑框_每日回复上限: '20',
  };
  for (const [name, value] of Object.entries(shown)) await h.valueIs(page, name, value);
  assert.equal(await control(page, '选择框_允许回复').isChecked(), true);
  assert.equal(await control(page, '选择框_回复私聊通知').isChecked(), false);
  // Every box and its default hint fit inside the page.
  const inner = await page.locator('.inner.shown[data-inner="附加设置"]').boundingBox();
  for (const name of [...Object.keys(shown), '选择框_回复私聊通知', '按钮_保存附加设置']) {
    const b = await control(page, name).boundingBox();
    assert.ok(b.x >= inner.x && b.y >= inner.y && b.x + b.width <= inner.x + inner.width &&
      b.y + b.height <= inner.y + inner.height, name + ' inside the page');
  }
  await shot(page, '3-附加设置-全部设置');

  // A number outside its range is named, and nothing is written.
  await control(page, '编辑框_扔瓶间隔秒数').fill('600');
  await control(page, '编辑框_备份保留份数').fill('0');
  await control(page, '按钮_保存附加设置').click();
  await h.expectBox(page, '保存失败：备份保留份数必须是1到10000的整数！');
  await shot(page, '3-附加设置-拒绝');
  await h.dismissBox(page);
  assert.equal(h.readData(runDir, '附加设置.ini'), '[签到]\r\n补签天数=5\r\n[漂流瓶]\r\n举报移出次数=4\r\n');

  // Fixed, it is saved with the boxes' states.
  await control(page, '编辑框_备份保留份数').fill(' 14 ');
  await control(page, '编辑框_图片上限KB').fill('2048');
  await control(page, '选择框_回复私聊通知').click();
  await h.until(() => control(page, '选择框_回复私聊通知').isChecked(), 'the private notice box ticked');
  await control(page, '按钮_保存附加设置').click();
  await h.expectBox(page, '保存成功！');
  await h.dismissBox(page);
  await h.valueIs(page, '编辑框_备份保留份数', '14');
  await h.until(() => h.readData(runDir, '附加设置.ini') ===
    '[签到]\r\n补签天数=5\r\n[漂流瓶]\r\n举报移出次数=4\r\n大海范围=全部\r\n本群优先比例=70\r\n不重复捡瓶=假\r\n' +
    '漂流瓶保留天数=0\r\n扔瓶间隔秒数=600\r\n图片上限KB=2048\r\n备份保留份数=14\r\n允许回复=真\r\n每日回复上限=20\r\n' +
    '回复私聊通知=真\r\n', 'the settings saved');

  // The stored mail code: deleted from the other settings page; the rest of the mailbox stays.
  await control(page, '侧边按钮_其他设置').click();
  await page.locator('.inner.shown[data-inner="其他设置"]').waitFor();
  await h.until(async () => (await control(page, '标签_邮箱授权码状态').textContent()) === '已保存授权码（不显示；留空保存则保留原授权码）', 'the code noted');
  await shot(page, '6-其他设置-已保存授权码');
  await control(page, '按钮_删除授权码').click();
  await h.expectBox(page, '邮箱授权码已删除！');
  await shot(page, '6-其他设置-删除授权码');
  await h.dismissBox(page);
  await h.until(() => !/邮箱授权码=/.test(h.readData(runDir, '机器设置.ini')), 'the code deleted');
  assert.match(h.readData(runDir, '机器设置.ini'), /\[邮箱配置\]\r\n邮箱服务器地址=smtp\.163\.com\r\n邮箱用户名=razibot\r\n/);
  assert.equal(await control(page, '标签_邮箱授权码状态').textContent(), '未保存授权码');
  await control(page, '按钮_删除授权码').click();
  await h.expectBox(page, '没有已保存的授权码！');
  await h.dismissBox(page);
}));

h.runChecks();

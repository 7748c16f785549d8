// Browser test of the settings panel: a real razi-host opens the panel, headless Chromium
// drives it like a person, and the INI files are checked after every save. Screenshots of the
// main pages go to the folder given with --shots.
//
//   node panel.e2e.js --host build/dev/razi-host --plugin build/dev/librazi.so --shots DIR
//   node panel.e2e.js --wine --host build/windows/razi-host.exe --plugin build/windows/razi.dll --shots DIR
//
// With --wine the host and razi.dll run under Wine and one page (home and basic settings) is
// checked; scripts/check-windows.sh runs it with the other Wine checks. Exit status 0 when every
// check passes, 77 when Chromium or playwright-core is missing.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const {
  check, runChecks, startFakeService, startWebService, dataDir, writeData, readData, writeSettings, readSettings, startHost, stopHost,
  openBrowser, closeBrowser, control, expectBox, dismissBox, shot, until, valueIs,
} = require('./harness').setup();

// True once nothing listens on the port any more.
async function portClosed(port) {
  for (let i = 0; i < 100; i++) {
    const refused = await new Promise((resolve) => {
      const req = http.get({ host: '127.0.0.1', port, path: '/api/state', timeout: 500 }, (res) => { res.resume(); resolve(false); });
      req.on('error', () => resolve(true));
      req.on('timeout', () => { req.destroy(); resolve(true); });
    });
    if (refused) return true;
    await new Promise((r) => setTimeout(r, 50));
  }
  return false;
}

// The glow's rings, outermost first, as alpha values of 255 (each must have the given colour).
async function ringAlphas(page, rgb) {
  const colours = await page.$$eval('.glow .ring', (rings) => rings.map((r) => getComputedStyle(r).borderTopColor));
  return colours.map((c) => {
    const m = c.match(/^rgba\((\d+, \d+, \d+), ([\d.]+)\)$/);
    assert.ok(m && m[1] === rgb, 'ring colour ' + c);
    return Math.round(Number(m[2]) * 255);
  });
}

// ---- Checks ----------------------------------------------------------------------------------
check('success: home page, glow, navigation, saving every page, closing', async () => {
  const fake = await startFakeService(true);
  const base = fake.base;
  const runDir = fs.mkdtempSync(path.join(os.tmpdir(), 'razi-panel-'));
  writeSettings(runDir, '[接口地址]\n全部=' + base + '\n[主人QQ]\nQQ=10001\n');
  const dayFile = '[今日注册]\n数量=3\n[今日使用用户]\na=真\nb=真\n[今日处理消息]\n数量=128\n';
  writeData(runDir, '当天数据删除.ini', dayFile);
  const host = await startHost(runDir);
  const browser = await openBrowser();
  // Another local server, as any program of the machine may run: it must never receive the
  // panel's session (cookies are not kept apart by port).
  const neighbour = await startWebService((url, res) => { res.writeHead(200); res.end('neighbour'); });
  const neighbourHeaders = [];
  neighbour.server.on('request', (req) => neighbourHeaders.push(req.headers));
  try {
    const page = await browser.context.newPage();
    const missing = [];
    page.on('response', (r) => { if (r.status() >= 400) missing.push(r.status() + ' ' + r.url()); });
    await page.goto(host.address);
    assert.equal(new URL(page.url()).search, '', 'the token leaves the address bar');
    await page.locator('#window[data-glow="rgb(0, 136, 255)"]').waitFor();
    assert.deepEqual(await browser.context.cookies(), [], 'no cookie at all');

    // The address again, in another tab (or by whoever read it): refused, the panel goes on.
    const other = await browser.context.newPage();
    assert.equal((await other.goto(host.address)).status(), 403, 'the address is good once');
    await other.goto(neighbour.base + '/after-the-panel');
    await other.close();
    assert.ok(neighbourHeaders.length >= 1);
    for (const headers of neighbourHeaders) {
      assert.equal(headers.cookie, undefined, 'no cookie for another port');
      assert.ok(!JSON.stringify(headers).includes(new URL(host.address).searchParams.get('token')));
    }

    // A reload keeps the session.
    await control(page, '今日注册').waitFor();
    await until(async () => (await control(page, '今日注册').textContent()) === '3', 'the tiles');
    await page.reload();
    assert.equal(new URL(page.url()).search, '');
    await until(async () => (await control(page, '今日注册').textContent()) === '3', 'the tiles after a reload');
    await page.locator('#window[data-glow="rgb(0, 136, 255)"]').waitFor();
    assert.deepEqual(await ringAlphas(page, '0, 136, 255'), [20, 40, 60, 80, 100], 'the glow fades outwards');
    assert.equal(await control(page, '连接状态').textContent(), '●连接成功！');
    assert.equal(await control(page, '今日注册').textContent(), '3');
    assert.equal(await control(page, '今日用户').textContent(), '2');
    assert.equal(await control(page, '今日消息').textContent(), '128');
    assert.equal(await control(page, '最新版本').textContent(), '1.0.4');
    assert.equal(await control(page, '标签_正在连接').textContent(), '● 公告已更新');
    assert.equal(await control(page, '数据文件夹状态').textContent(), '●本插件正在使用（独占写入）');
    assert.equal(await control(page, '数据文件夹状态').evaluate((e) => getComputedStyle(e).color), 'rgb(0, 224, 128)');
    await control(page, '广告4').locator('img').waitFor();
    assert.equal(await control(page, '转圈圈').isVisible(), false);
    const box = await page.locator('#window').boundingBox();
    assert.deepEqual([box.width, box.height], [840, 501]);
    await shot(page, '1-home');

    // Advertisements: a link opens in a new page, a missing one shows the notice.
    const [landing] = await Promise.all([browser.context.waitForEvent('page'), control(page, '广告1').click()]);
    await landing.waitForLoadState();
    assert.equal(landing.url(), base + '/landing');
    await landing.close();
    await control(page, '广告6').click();
    await expectBox(page, '投放广告联系QQ: 1000000001');
    await shot(page, '1-home-message-box');
    await dismissBox(page);

    // The backup button: a dated copy of the data folder, its place and size in a message box.
    await control(page, '按钮_备份数据').click();
    await page.locator('#modal').waitFor({ state: 'visible' });
    assert.equal(await page.locator('#modal-title').textContent(), '数据备份');
    const backups = fs.readdirSync(path.join(dataDir(runDir), '数据备份'));
    assert.equal(backups.length, 1);
    assert.match(backups[0], /^\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d$/);
    const report = await page.locator('#modal-text').textContent();
    assert.ok(report.startsWith('数据备份完成！\r\n位置：' + path.join(dataDir(runDir), '数据备份', backups[0]) + '\r\n大小：'), report);
    assert.match(report, /个文件）\r\n现有备份1份$/);
    // The folder's name stays on one line (a line may break after a separator only).
    const nameLines = await page.locator('#modal-text').evaluate((el, name) => {
      const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        const at = node.data.indexOf(name);
        if (at < 0) continue;
        const range = document.createRange();
        range.setStart(node, at);
        range.setEnd(node, at + name.length);
        return new Set(Array.from(range.getClientRects()).map((r) => Math.round(r.top))).size;
      }
      return 0;
    }, backups[0]);
    assert.equal(nameLines, 1, 'the backup folder on one line');
    assert.deepEqual(fs.readFileSync(path.join(dataDir(runDir), '数据备份', backups[0], '当天数据删除.ini')),
      fs.readFileSync(path.join(dataDir(runDir), '当天数据删除.ini')));
    await shot(page, '1-home-backup');
    await dismissBox(page);

    // Side buttons: exactly one selected, its page shown.
    const sides = ['插件首页', '基本设置', '游戏设定', '娱乐设置', '数据查询', '其他设置'];
    for (let n = sides.length; n >= 1; n--) {
      await control(page, '侧边按钮_' + sides[n - 1]).click();
      await page.locator('.main-page.shown[data-page="' + n + '"]').waitFor();
      assert.deepEqual(await page.$$eval('.side.selected', (b) => b.map((x) => x.textContent)), [sides[n - 1]]);
      if (n >= 3) await shot(page, n + '-' + sides[n - 1]);
    }
    // Inner rows, and "敬请期待" doing nothing.
    await control(page, '侧边按钮_游戏设定').click();
    await control(page, '按钮_审核漂流瓶').click();
    await page.locator('[data-control="按钮_审核漂流瓶"].selected').waitFor();
    await control(page, '按钮_敬请期待_游戏').click();
    await page.waitForTimeout(400);
    assert.equal(await page.locator('[data-control="按钮_审核漂流瓶"].selected').count(), 1);
    assert.equal(await page.locator('#modal').isVisible(), false);
    for (const [side, row] of [['其他设置', '群发广播'], ['其他设置', '其他设置']]) {
      await control(page, '侧边按钮_' + side).click();
      await control(page, '按钮_' + row).click();
      await page.locator('[data-control="按钮_' + row + '"].selected').waitFor();
    }

    // razi's own settings page beside the game settings: the sea's settings.
    await control(page, '侧边按钮_游戏设定').click();
    await control(page, '按钮_附加设置').click();
    await page.locator('.inner.shown[data-inner="附加设置"]').waitFor();
    assert.equal(await control(page, '编辑框_本群优先比例').inputValue(), '70');
    assert.equal(await control(page, '编辑框_漂流瓶保留天数').inputValue(), '0');
    assert.equal(await control(page, '选择框_不重复捡瓶').isChecked(), false);
    await control(page, '组合框_大海范围').selectOption({ index: 2 });
    await control(page, '选择框_不重复捡瓶').click();
    await until(() => control(page, '选择框_不重复捡瓶').isChecked(), 'the no-repeat box ticked');
    await control(page, '编辑框_漂流瓶保留天数').fill('90');
    await shot(page, '3-附加设置');
    await control(page, '按钮_保存附加设置').click();
    await expectBox(page, '保存成功！');
    await dismissBox(page);
    assert.match(readData(runDir, '附加设置.ini'),
      /\[漂流瓶\]\r\n大海范围=仅本群\r\n本群优先比例=70\r\n不重复捡瓶=真\r\n漂流瓶保留天数=90\r\n/);

    // Basic settings.
    await control(page, '侧边按钮_基本设置').click();
    await page.locator('.inner.shown[data-inner="基本设置"]').waitFor();
    assert.equal(await control(page, '编辑框_主人QQ').inputValue(), '10001');
    assert.equal(await control(page, '编辑框_超管QQ').inputValue(), '设置');
    await until(() => control(page, '主人头像').evaluate((img) => img.naturalWidth === 140), 'the avatar');
    await control(page, '编辑框_超管QQ').fill('10002#10003');
    await control(page, '编辑框_消息小尾巴').fill('—— razi\n第二行');
    await control(page, '编辑框_添加好友').fill('你好，我是机器人');
    await control(page, '编辑框_添加群').fill('大家好！\n发送 指令大全 看看我会什么');
    await shot(page, '2-基本设置');
    await control(page, '按钮_保存基本设置').click();
    await expectBox(page, '保存成功！');
    assert.equal(await page.locator('#modal-title').textContent(), '保存主页');
    await shot(page, '2-基本设置-保存');
    await dismissBox(page);
    let ini = readSettings(runDir);
    assert.match(ini, /\[主人QQ\]\r\nQQ=10001\r\n/);
    assert.match(ini, /\[超管QQ\]\r\nQQ=10002#10003\r\n/);
    assert.match(ini, /\[消息小尾巴\]\r\n内容=—— razi\[换行\]第二行\r\n/);
    assert.match(ini, /\[被添加到群\]\r\n内容=大家好！\[换行\]发送 指令大全 看看我会什么\r\n/);

    // Check-in settings.
    await control(page, '按钮_签到设置').click();
    await page.locator('.inner.shown[data-inner="签到设置"]').waitFor();
    await control(page, '按钮_签到默认').click();
    await valueIs(page, '编辑框_奖励积分', '20');
    assert.equal(readSettings(runDir).includes('[签到回复]'), false, '"默认" saves nothing');
    await control(page, '签到发送模式').selectOption({ index: 2 });
    await until(() => /\[签到发送模式\]\r\n模式=卡片\r\n/.test(readSettings(runDir)), 'the mode stored at once');
    await control(page, '编辑框_奖励积分1').fill('88');
    await shot(page, '2-签到设置');
    await control(page, '按钮_保存签到设置').click();
    await until(() => /积分1=88/.test(readSettings(runDir)), 'the bounds saved');
    ini = readSettings(runDir);
    assert.match(ini, /\[签到奖励\]\r\n积分=20\r\n积分1=88\r\n/);
    assert.match(ini, /\[签到回复\]\r\n内容=恭喜你签到成功！\[换行\]你是全服第\[签到总人数\]个签到的\[换行\]/);
    assert.equal(await page.locator('#modal').isVisible(), false, 'no confirmation');
    await control(page, '按钮_签到变量').click();
    await expectBox(page, '[换行] [时间] [头像] [艾特] [昵称] [积分] [用户号] [奖励积分] [随机一言] [签到总人数] [群签到总人数] [上次签到时间] [连续签到次数] [签到总天数]');
    await dismissBox(page);
    // razi's own check-in settings beside the template: the defaults shown, a wrong value
    // refused by name, then saved to "附加设置.ini".
    await valueIs(page, '编辑框_补签每月次数', '3');
    await valueIs(page, '编辑框_补签天数', '7');
    await control(page, '编辑框_签到日开始小时').fill('24');
    await control(page, '按钮_保存签到扩展').click();
    await expectBox(page, '保存失败：签到日开始小时必须是0到23的整数！');
    await dismissBox(page);
    // The sea page above already saved its section of the file.
    assert.doesNotMatch(readData(runDir, '附加设置.ini'), /\[签到\]/, 'nothing saved');
    await control(page, '编辑框_签到日开始小时').fill('4');
    await control(page, '编辑框_补签消耗积分').fill('50');
    await control(page, '编辑框_连续签到奖励').fill('7=20#30=100');
    await shot(page, '2-签到设置-补签与连续奖励');
    await control(page, '按钮_保存签到扩展').click();
    await expectBox(page, '扩展设置已保存！');
    await dismissBox(page);
    await until(() => /\[签到\]\r\n签到日开始小时=4\r\n补签消耗积分=50\r\n补签每月次数=3\r\n补签天数=7\r\n连续签到奖励=7=20#30=100\r\n/
      .test(readData(runDir, '附加设置.ini')), 'the check-in extras saved');

    // Menu configuration.
    await control(page, '按钮_菜单配置').click();
    await expectBox(page, '你还没有配置菜单，请点击下方的[设置默认菜单]');
    await dismissBox(page);
    await control(page, '编辑框_菜单指令').fill('图片功能');
    await control(page, '编辑框_菜单内容').fill('图片功能\n—\n[随机一言]');
    await control(page, '按钮_添加修改菜单').click();
    await expectBox(page, '修改成功，请刷新查看！');
    await dismissBox(page);
    assert.match(readSettings(runDir), /\[菜单配置\]\r\n图片功能=图片功能\\n—\\n【随机一言】\r\n/);
    await control(page, '编辑框_菜单指令').fill('便民功能');
    await control(page, '编辑框_菜单内容').fill('便民功能\n—\n天气查询＋地区');
    await control(page, '按钮_添加修改菜单').click();
    await dismissBox(page);
    await page.locator('[data-control="菜单列表框"] tbody tr').nth(1).waitFor();
    await page.locator('[data-control="菜单列表框"] tbody tr').first().click();
    await valueIs(page, '编辑框_菜单内容', '图片功能\n—\n[随机一言]');
    assert.equal(await control(page, '编辑框_菜单指令').inputValue(), '图片功能');
    await shot(page, '2-菜单配置');
    await control(page, '按钮_删除菜单').click();
    await expectBox(page, '删除成功，请刷新查看！');
    await dismissBox(page);
    assert.equal(readSettings(runDir).includes('图片功能='), false);
    await control(page, '按钮_菜单变量').click();
    await expectBox(page, '[随机一言]');
    await dismissBox(page);

    // Minimising hides the window and its glow; restoring shows them again.
    await control(page, '按钮_最小化').click();
    assert.equal(await page.locator('#window').isVisible(), false);
    await control(page, '恢复窗口').click();
    await page.locator('#window').waitFor();

    // "×" stops the server.
    const port = Number(new URL(host.address).port);
    await control(page, '按钮_关闭').click();
    await page.locator('#closed').waitFor();
    assert.equal(await portClosed(port), true, 'the server stops after "×"');
    assert.deepEqual(missing, [], 'every file the page asked for was there');
  } finally {
    await closeBrowser(browser);
    await stopHost(host);
    fake.server.close();
    neighbour.server.close();
  }
  assert.equal(host.output().includes('token=') && /\[log\].*token=/.test(host.output()), false, 'no token in the log');
});

check('failure: no announcement gives the red glow and the failure message box', async () => {
  const fake = await startFakeService(false);
  const base = fake.base;
  const runDir = fs.mkdtempSync(path.join(os.tmpdir(), 'razi-panel-'));
  writeSettings(runDir, '[接口地址]\n全部=' + base + '\n');
  const host = await startHost(runDir);
  const browser = await openBrowser();
  try {
    const page = await browser.context.newPage();
    await page.goto(host.address);
    await page.locator('#window[data-glow="rgb(255, 0, 0)"]').waitFor();
    assert.deepEqual(await ringAlphas(page, '255, 0, 0'), [20, 40, 60, 80, 100]);
    await expectBox(page, '服务器连接失败，请加群：700000007');
    assert.equal(await page.locator('#modal-title').textContent(), '提示');
    assert.equal(await control(page, '连接状态').textContent(), '●连接失败！');
    assert.equal(await control(page, '连接状态').evaluate((e) => getComputedStyle(e).color), 'rgb(255, 0, 0)');
    assert.equal(await control(page, '插件公告').textContent(), '●获取失败！');
    assert.equal(await control(page, '标签_正在连接').textContent(), '● 公告获取失败');
    await shot(page, '1-home-failed');
    // Tab stays on the box's button, forwards and backwards.
    for (const key of ['Tab', 'Tab', 'Shift+Tab', 'Tab']) {
      await page.keyboard.press(key);
      assert.equal(await page.evaluate(() => document.activeElement && document.activeElement.id), 'modal-ok', key);
    }
    // A modal box blocks the window: the side bar does nothing until it is dismissed.
    await control(page, '侧边按钮_基本设置').click({ force: true }).catch(() => {});
    await dismissBox(page);
    await control(page, '侧边按钮_基本设置').click();
    await page.locator('.main-page.shown[data-page="2"]').waitFor();
  } finally {
    await closeBrowser(browser);
    await stopHost(host);
    fake.server.close();
  }
});

check('refusals: another site cannot read or drive the panel', async () => {
  const runDir = fs.mkdtempSync(path.join(os.tmpdir(), 'razi-panel-'));
  writeSettings(runDir, '[接口地址]\n全部=http://127.0.0.1:9\n');
  const host = await startHost(runDir);
  try {
    const url = new URL(host.address);
    const ask = (options, body) => new Promise((resolve, reject) => {
      const req = http.request({ host: '127.0.0.1', port: url.port, ...options }, (res) => { res.resume(); resolve(res.statusCode); });
      req.on('error', reject);
      req.end(body);
    });
    const event = JSON.stringify({ control: '按钮_保存基本设置', action: 'click' });
    const origin = 'http://127.0.0.1:' + url.port;
    assert.equal(await ask({ path: '/api/state' }), 403);
    assert.equal(await ask({ path: '/api/state', headers: { 'X-Razi-Session': 'x'.repeat(64) } }), 403);
    const token = url.searchParams.get('token');
    // The opening's address gives the page with the session, once.
    const page = await new Promise((resolve, reject) => {
      http.get({ host: '127.0.0.1', port: url.port, path: '/?token=' + token }, (res) => {
        let body = '';
        res.on('data', (d) => { body += d; });
        res.on('end', () => resolve({ status: res.statusCode, body, cookie: res.headers['set-cookie'] }));
      }).on('error', reject);
    });
    assert.equal(page.status, 200);
    assert.equal(page.cookie, undefined);
    const session = page.body.match(/<meta name="razi-session" content="([0-9a-f]{64})">/)[1];
    assert.equal(await ask({ path: '/?token=' + token }), 403);
    assert.equal(await ask({ path: '/api/state', headers: { Cookie: 'razi_panel=' + session } }), 403);
    const auth = { 'X-Razi-Session': session };
    assert.equal(await ask({ path: '/api/state', headers: auth }), 200);
    assert.equal(await ask({ path: '/api/state', headers: { ...auth, Host: 'evil.example:' + url.port } }), 403);
    assert.equal(await ask({ method: 'POST', path: '/api/event', headers: { ...auth, Origin: 'http://evil.example', 'Content-Type': 'application/json' } }, event), 403);
    assert.equal(await ask({ path: '/api/event?control=x', headers: auth }), 405);
    assert.equal(readSettings(runDir).includes('[主人QQ]'), false);
    const post = (body) => ask({ method: 'POST', path: '/api/event', headers: { ...auth, Origin: origin, 'Content-Type': 'application/json' } }, body);
    // The failed announcement's message box is modal: it is dismissed first.
    for (let i = 0; i < 200 && !(await new Promise((resolve) => {
      http.get({ host: '127.0.0.1', port: url.port, path: '/api/state', headers: auth }, (res) => {
        let body = '';
        res.on('data', (d) => { body += d; });
        res.on('end', () => resolve(JSON.parse(body).box !== null));
      });
    })); i++) await new Promise((r) => setTimeout(r, 50));
    assert.equal(await post(JSON.stringify({ control: '消息框', action: 'dismiss' })), 200);
    assert.equal(await post(event), 200);
    assert.equal(readSettings(runDir).includes('[主人QQ]'), true);
  } finally {
    await stopHost(host);
  }
});

check('wine: razi.dll serves the home and basic settings pages', async () => {
  const fake = await startFakeService(true);
  const base = fake.base;
  const runDir = fs.mkdtempSync(path.join(os.tmpdir(), 'razi-panel-'));
  writeSettings(runDir, '[接口地址]\n全部=' + base + '\n[主人QQ]\nQQ=10001\n');
  const host = await startHost(runDir);
  const browser = await openBrowser();
  const traffic = [];
  try {
    const page = await browser.context.newPage();
    // What the page asked for and got, for the report of a failure.
    page.on('requestfinished', async (r) => {
      const response = await r.response().catch(() => null);
      traffic.push(r.method() + ' ' + r.url() + ' ' + (response ? response.status() : '-'));
    });
    page.on('requestfailed', (r) => traffic.push(r.method() + ' ' + r.url() + ' failed: ' + (r.failure() || {}).errorText));
    // A Wine process answers slowly, most of all in the emulated machine.
    const slow = host.vm ? 300000 : 60000;
    page.setDefaultTimeout(2 * slow);
    await page.goto(host.address);
    await page.locator('#window[data-glow="rgb(0, 136, 255)"]').waitFor({ timeout: slow });
    assert.equal(await control(page, '连接状态').textContent(), '●连接成功！');
    await shot(page, 'wine-1-home');
    await control(page, '侧边按钮_基本设置').click();
    await page.locator('.inner.shown[data-inner="基本设置"]').waitFor();
    assert.equal(await control(page, '编辑框_主人QQ').inputValue(), '10001');
    await control(page, '编辑框_消息小尾巴').fill('来自 Wine\n第二行');
    await control(page, '按钮_保存基本设置').click();
    await expectBox(page, '保存成功！');
    await shot(page, 'wine-2-基本设置');
    await dismissBox(page);
    assert.match(readSettings(runDir), /\[消息小尾巴\]\r\n内容=来自 Wine\[换行\]第二行\r\n/);
    const port = Number(new URL(host.address).port);
    await control(page, '按钮_关闭').click();
    await page.locator('#closed').waitFor();
    assert.equal(await portClosed(port), true);
  } catch (e) {
    // What the page showed, what the fake service was asked and what the host printed tell a
    // crash of the Wine process from a request that never arrived or a wrong answer.
    let shown = '';
    try {
      const page = browser.context.pages()[0];
      await shot(page, 'wine-failure');
      shown = await page.evaluate(() => ['连接状态', '插件公告'].map((name) => {
        const el = document.querySelector('[data-control="' + name + '"]');
        return name + ': ' + (el ? el.textContent : '(none)');
      }).join('\n') + '\nglow: ' + document.querySelector('#window').getAttribute('data-glow'));
    } catch (ignored) {
      shown = '(the page could not be read)';
    }
    const note = '\npage:\n' + shown + '\npage requests (the last 40):\n' + traffic.slice(-40).join('\n') + '\nfake service requests: ' + JSON.stringify(fake.requests) +
      '\nrazi-host (exit ' + host.child.exitCode + ', signal ' + host.child.signalCode + '):\n' + host.output();
    if (e instanceof Error) { e.message += note; e.stack = (e.stack || '') + note; }
    // Stopping the host below may fail too and would hide this.
    console.log('failed: ' + (e && e.stack ? e.stack : e));
    throw e;
  } finally {
    await closeBrowser(browser);
    await stopHost(host);
    fake.server.close();
  }
});

runChecks();

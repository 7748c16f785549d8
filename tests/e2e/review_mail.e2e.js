// Browser test of the game settings, bottle moderation (the review queue and the anonymous
// replies) and other settings pages: a real razi-host opens the panel, headless Chromium drives
// it, and afterwards the data files, the authors' notices and the mail that reached the local fake
// mail server (STARTTLS) are checked.
// Screenshots of the pages go to the folder given with --shots.
//
//   node review_mail.e2e.js --host build/dev/razi-host --plugin build/dev/librazi.so --shots DIR
//
// Exit status 0 when every check passes, 77 when Chromium or playwright-core is missing.
'use strict';

const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const h = require('./harness').setup();

const { check, control, shot } = h;

// ---- The fake mail server (tests/support/fake_smtp.py) ---------------------------------------
function startMailServer() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'razi-smtp-'));
  const child = spawn('python3', [path.join(__dirname, '..', 'support', 'fake_smtp.py'), dir, '300']);
  return new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (d) => {
      out += d.toString();
      const line = out.split('\n');
      if (line.length < 2) return;
      const [starttls, , certificate, records] = line[0].trim().split(' ');
      resolve({
        port: Number(starttls), certificate, child, dir,
        records: () => (fs.existsSync(records) ? fs.readFileSync(records, 'utf8') : '')
          .split('\n').filter(Boolean).map((l) => JSON.parse(l)).filter((r) => r.port === Number(starttls)),
        mails: function () { return this.records().filter((r) => r.event === 'mail'); },
        stop: () => { child.stdin.end(); fs.rmSync(dir, { recursive: true, force: true }); },
        // While held, a new connection gets no greeting: the client is seen waiting.
        hold: () => fs.writeFileSync(path.join(dir, 'hold'), ''),
        release: () => fs.rmSync(path.join(dir, 'hold'), { force: true }),
      });
    });
    child.on('exit', (code) => reject(new Error('the fake mail server ended: ' + code)));
  });
}

// "机器设置.ini" [邮箱配置] pointing at the fake mail server.
const mailSettings = (smtp, code) => '[邮箱配置]\n邮箱服务器地址=127.0.0.1\n邮箱用户名=razibot\n邮箱授权码=' + code +
  '\n端口=' + smtp.port + '\n发信域名=163.com\n证书文件=' + smtp.certificate + '\n收信域名=mail.example.org\n';

// The home page's announcement is not served, so its failure box comes first; it is dismissed.
async function openPanel(browser, host) {
  const page = await browser.context.newPage();
  await page.goto(host.address);
  await h.expectBox(page, '服务器连接失败，请加群：700000007');
  await h.dismissBox(page);
  return page;
}

const rows = (page) => page.$$eval('[data-control="漂流瓶列表框"] tbody tr', (trs) => trs.map((tr) => Array.from(tr.cells).map((td) => td.textContent)));
const rowOf = (page, number) => page.locator('[data-control="漂流瓶列表框"] tbody tr', { hasText: number });
const notBusy = (page) => page.locator('[data-control="处理中"]').waitFor({ state: 'hidden' });

check('game settings and moderation: save, approve, a stale row refused, reject', async () => {
  const web = await h.startWebService((url, res) => { res.writeHead(404); res.end(); });
  const smtp = await startMailServer();
  const runDir = fs.mkdtempSync(path.join(os.tmpdir(), 'razi-review-'));
  h.writeData(runDir, '机器设置.ini', '[接口地址]\n全部=' + web.base + '\n[主人QQ]\nQQ=900001\n' + mailSettings(smtp, 'Code-Review-1'));
  h.writeData(runDir, '用户绑定QQ.ini', '[绑定的QQ]\nboss=900001\n');
  h.writeData(runDir, '用户使用提示.ini', '[提示]\n900001=假\n');
  h.writeData(runDir, '用户QQ取昵称.ini', '[QQ取昵称]\n123456=小明\n');
  h.writeData(runDir, '漂流瓶数据.ini', '[漂流瓶数量]\n数量=3\n');
  h.writeData(runDir, '漂流瓶审核数据.ini',
    '[1007]\n用户QQ=123456\n瓶子内容=第一行【换行】第二行\n扔出时间=2024年9月21日14时5分30秒\n' +
    '[1008]\n用户QQ=222222\n瓶子内容=今天天气不错\n扔出时间=2024年9月21日15时0分0秒\n' +
    '[1009]\n用户QQ=333333\n瓶子内容=大海真蓝\n扔出时间=2024年9月21日16时0分0秒\n');
  const host = await h.startHost(runDir);
  const browser = await h.openBrowser();
  try {
    const page = await openPanel(browser, host);

    // Game settings: defaults shown, the four keys saved as typed, no message.
    await control(page, '侧边按钮_游戏设定').click();
    await page.locator('.inner.shown[data-inner="游戏设定"]').waitFor();
    assert.equal(await control(page, '编辑框_限制次数').inputValue(), '3');
    assert.equal(await control(page, '编辑框_漂流瓶违禁词').inputValue(), '未设置');
    await control(page, '编辑框_扔瓶子消耗积分').fill('5');
    await control(page, '编辑框_捡瓶子消耗积分').fill('2');
    await control(page, '编辑框_限制次数').fill('10');
    await control(page, '编辑框_漂流瓶违禁词').fill('广告\n加群#赌博');
    await shot(page, '3-游戏设定-填写');
    await control(page, '按钮_保存游戏设定').click();
    await h.until(() => /违禁词=/.test(h.readData(runDir, '机器设置.ini')), 'the game settings saved');
    assert.match(h.readData(runDir, '机器设置.ini'),
      /\[瓶子配置\]\r\n扔瓶子消耗积分=5\r\n捡瓶子消耗积分=2\r\n限制扔瓶子次数=10\r\n违禁词=广告#加群#赌博\r\n/);
    assert.equal(await page.locator('#modal').isVisible(), false, 'no message');

    // The review list, the two check boxes written at once, a row's details.
    await control(page, '按钮_审核漂流瓶').click();
    await page.locator('.inner.shown[data-inner="审核漂流瓶"]').waitFor();
    await h.until(async () => (await rows(page)).length === 3, 'three rows');
    assert.deepEqual(await rows(page), [['1', '1007', '第一行【换行】第二行', ''], ['2', '1008', '今天天气不错', ''], ['3', '1009', '大海真蓝', '']]);
    await control(page, '选择框_发送通知').click();
    await control(page, '选择框_发送邮件').click();
    await h.until(() => /\[审核通过通知类型\]\r\n发送通知=真\r\n发送邮件=真\r\n/.test(h.readData(runDir, '机器设置.ini')), 'both decision settings on');
    // The answer to the first click may land after the second tick and show the model of
    // that moment; the answer to the second one ticks it again.
    await h.until(() => control(page, '选择框_发送邮件').isChecked(), 'the mail box shown ticked');
    await rowOf(page, '1007').click();
    await h.valueIs(page, '漂流瓶信息', '>>>>>漂流瓶审核信息<<<<<\n\n漂流瓶编号：1007\n漂流瓶内容：第一行\n第二行\n用户QQ：123456\n' +
      '用户昵称：小明\n扔出时间：2024年9月21日14时5分30秒\n图片地址：暂无');
    await shot(page, '3-审核漂流瓶-详情');

    // Approve 1007: published, the author's notice and mail in the window's words.
    await control(page, '按钮_通过漂流瓶').click();
    await h.until(async () => (await rows(page)).length === 2, 'the row removed');
    await notBusy(page);
    await h.until(() => smtp.mails().length === 1, 'the approval mail');
    await h.until(() => /\[1007\]\r\n用户QQ=123456\r\n瓶子内容=第一行【换行】第二行\r\n扔出时间=2024年9月21日14时5分30秒\r\n/.test(h.readData(runDir, '漂流瓶数据.ini')), '漂流瓶数据.ini written back');
    await h.until(() => !/\[1007\]/.test(h.readData(runDir, '漂流瓶审核数据.ini')), '漂流瓶审核数据.ini written back');
    await h.until(() => /123456=#[^\r\n]*->漂流瓶ID：1007审核已通过！/.test(h.readData(runDir, '用户通知.ini')), '用户通知.ini written back');
    let mail = smtp.mails()[0];
    assert.deepEqual([mail.to, mail.subject, mail.body, mail.tls], [['123456@mail.example.org'], '【razi】', '漂流瓶ID：1007审核已通过！', true]);
    assert.equal(await page.locator('#modal').isVisible(), false, 'no message after an approval');
    await shot(page, '3-审核漂流瓶-通过后');

    // 1008 is approved in the chat meanwhile: its row is stale and the window refuses it.
    host.say(':member boss');
    host.say('通过1008');
    await h.until(() => /漂流瓶审核已通过/.test(host.output()), 'the chat approval');
    await h.until(() => smtp.mails().length === 2, 'the chat approval mail');
    await rowOf(page, '1008').click();
    await control(page, '按钮_通过漂流瓶').click();
    await h.expectBox(page, '1008 漂流瓶已不在审核队列中（可能已在聊天中处理），列表已刷新！');
    await shot(page, '3-审核漂流瓶-过期行');
    await h.dismissBox(page);
    assert.deepEqual((await rows(page)).map((r) => r[1]), ['1009']);
    await new Promise((r) => setTimeout(r, 300));
    assert.equal(smtp.mails().length, 2, 'no second mail for 1008');
    assert.equal(smtp.mails()[1].body, '漂流瓶ID：1008 审核已通过！', 'the only 1008 mail is the chat one');
    await h.until(() => /222222=1\r\n/.test(h.readData(runDir, '用户使用次数.ini')), '用户使用次数.ini written back');
    await h.until(() => (h.readData(runDir, '用户通知.ini').match(/1008/g) || []).length === 1, 'one notice for 1008');

    // Reject 1009: the box, the notice and the mail in the window's words.
    await rowOf(page, '1009').click();
    await control(page, '按钮_拒绝漂流瓶').click();
    await h.expectBox(page, '1009 漂流瓶审核已拒绝并删除！');
    await h.dismissBox(page);
    await h.until(() => smtp.mails().length === 3, 'the rejection mail');
    mail = smtp.mails()[2];
    assert.deepEqual([mail.to, mail.body, mail.tls], [['333333@mail.example.org'], '漂流瓶ID：1009 审核已拒绝通过，请检查内容重新上传！', true]);
    await h.until(() => /333333=#[^\r\n]*->漂流瓶ID：1009 审核已拒绝通过，请检查内容重新上传！/.test(h.readData(runDir, '用户通知.ini')), '用户通知.ini written back');
    await h.until(() => !/\[1009\]/.test(h.readData(runDir, '漂流瓶审核数据.ini')), '漂流瓶审核数据.ini written back');
    await h.until(() => !/\[1009\]/.test(h.readData(runDir, '漂流瓶数据.ini')), '漂流瓶数据.ini written back');
    await control(page, '按钮_漂流瓶刷新列表').click();
    await h.expectBox(page, '当前没有要审核的漂流瓶！');
    await h.dismissBox(page);
    for (const r of smtp.records().filter((x) => x.event === 'auth')) assert.equal(r.tls, true, 'every login inside TLS');
  } finally {
    await h.closeBrowser(browser);
    await h.stopHost(host);
    smtp.stop();
    web.server.close();
    fs.rmSync(runDir, { recursive: true, force: true });
  }
});

check('the review area lists the anonymous replies of every bottle; a row shows both sides', async () => {
  const web = await h.startWebService((url, res) => { res.writeHead(404); res.end(); });
  const runDir = fs.mkdtempSync(path.join(os.tmpdir(), 'razi-replies-'));
  h.writeData(runDir, '机器设置.ini', '[接口地址]\n全部=' + web.base + '\n[主人QQ]\nQQ=900001\n');
  h.writeData(runDir, '用户绑定QQ.ini', '[绑定的QQ]\nboss=900001\ns1=123456\ns4=111111\n');
  h.writeData(runDir, '用户使用提示.ini', '[提示]\n900001=假\n123456=假\n111111=假\n');
  h.writeData(runDir, '用户QQ取昵称.ini', '[QQ取昵称]\n123456=小明\n111111=小红\n');
  h.writeData(runDir, '漂流瓶数据.ini', '[漂流瓶数量]\n数量=1\n[1001]\n用户QQ=111111\n瓶子内容=今天的海风很温柔\n扔出时间=2024年9月21日14时5分30秒\n');
  const host = await h.startHost(runDir);
  const browser = await h.openBrowser();
  try {
    // Two members talk through a bottle in the chat; the author reports the first message.
    const said = async (member, text, answer) => {
      const before = host.output().length;
      host.say(':member ' + member);
      host.say(text);
      await h.until(() => host.output().slice(before).includes(answer), answer);
    };
    await said('s1', '回复漂流瓶1001 你好呀，陌生人', '回复编号：1');
    await said('s4', '回复1 谢谢你的回复', '回复编号：2');
    await said('s4', '举报回复1', '举报成功！');

    const page = await openPanel(browser, host);
    await control(page, '侧边按钮_游戏设定').click();
    await control(page, '按钮_审核漂流瓶').click();
    await page.locator('.inner.shown[data-inner="审核漂流瓶"]').waitFor();
    const replies = () => page.$$eval('[data-control="回复列表框"] tbody tr', (trs) => trs.map((tr) => Array.from(tr.cells).map((td) => td.textContent)));
    await h.until(async () => (await replies()).length === 2, 'two reply rows');
    assert.deepEqual(await replies(), [['2', '1001', '作者', '谢谢你的回复', ''], ['1', '1001', '回复者', '你好呀，陌生人', '被举报']]);
    assert.equal(await control(page, '标签_回复列表').textContent(), '漂流瓶回复：共2条，第1/1页（选中查看双方QQ）');
    await page.locator('[data-control="回复列表框"] tbody tr', { hasText: '你好呀' }).click();
    const info = await (async () => {
      await h.until(async () => (await control(page, '漂流瓶信息').inputValue()).includes('回复编号：1'), 'the reply details');
      return control(page, '漂流瓶信息').inputValue();
    })();
    assert.match(info, /^>>>>>漂流瓶审核信息<<<<<\n\n回复编号：1\n漂流瓶编号：1001\n作者QQ：111111\n回复者QQ：123456\n发送方：回复者（123456）\n发送时间：[^\n]+\n回复内容：你好呀，陌生人\n举报：111111$/);
    await shot(page, '3-审核漂流瓶-回复');
  } finally {
    await h.closeBrowser(browser);
    await h.stopHost(host);
    web.server.close();
    fs.rmSync(runDir, { recursive: true, force: true });
  }
});

check('other settings: mail over STARTTLS, the code never sent to the page, the binding lookup', async () => {
  const stored = 'Stored-AUTH-5d1e';
  const typed = 'Typed-AUTH-9c2f';
  let releaseLookup;
  const lookupHeld = new Promise((r) => { releaseLookup = r; });
  const web = await h.startWebService(async (url, res) => {
    if (url.pathname === '/api/chaq.php') {
      await lookupHeld;  // the lookup answers when the test has seen the page waiting
      res.writeHead(200, { 'Content-Type': 'application/json; charset=utf-8' });
      res.end(JSON.stringify({ status: 200, phone: '13800000000', phonediqu: '广东深圳' }));
    } else {
      res.writeHead(404);
      res.end();
    }
  });
  const smtp = await startMailServer();
  const runDir = fs.mkdtempSync(path.join(os.tmpdir(), 'razi-mail-'));
  h.writeData(runDir, '机器设置.ini', '[接口地址]\n全部=' + web.base + '\n' + mailSettings(smtp, stored));
  const host = await h.startHost(runDir);
  host.say(':log on');  // the plugin's log lines in the output, searched for the code at the end
  const browser = await h.openBrowser();
  // Every answer the page receives, to search for the code afterwards.
  const bodies = [];
  browser.context.on('response', (response) => {
    bodies.push(response.body().then((b) => ({ url: response.url(), text: b.toString('latin1') + b.toString('utf8') }), () => ({ url: response.url(), text: '' })));
  });
  try {
    const page = await openPanel(browser, host);
    await control(page, '侧边按钮_其他设置').click();
    await page.locator('.inner.shown[data-inner="其他设置"]').waitFor();
    await h.valueIs(page, '编辑框_邮箱服务器地址', '127.0.0.1');
    assert.equal(await control(page, '编辑框_邮箱用户名').inputValue(), 'razibot');
    assert.equal(await control(page, '编辑框_邮箱授权码').inputValue(), '');
    assert.equal(await control(page, '编辑框_邮箱授权码').getAttribute('type'), 'password');
    assert.equal(await control(page, '标签_邮箱授权码状态').textContent(), '已保存授权码（不显示；留空保存则保留原授权码）');
    await shot(page, '6-其他设置');

    // The connection test with the box left empty uses the stored code, over STARTTLS. The mail
    // server holds its greeting until the page has shown that it is busy.
    const busy = control(page, '处理中');
    smtp.hold();
    await control(page, '按钮_连接邮箱').click();
    await h.until(async () => (await busy.isVisible()) && (await busy.textContent()) === '正在连接邮箱服务器……', 'the busy notice');
    smtp.release();
    await h.expectBox(page, '邮箱服务器连接成功！');
    await h.dismissBox(page);
    const commands = smtp.records().filter((r) => r.event === 'command').map((r) => r.verb);
    assert.deepEqual(commands.slice(0, 4), ['EHLO', 'STARTTLS', 'EHLO', 'AUTH']);
    const logins = smtp.records().filter((r) => r.event === 'auth');
    assert.deepEqual([logins[0].user, logins[0].password, logins[0].tls], ['razibot', stored, true]);

    // A typed code is saved; the stored one is replaced.
    await control(page, '编辑框_邮箱授权码').fill(typed);
    await control(page, '按钮_保存邮箱配置').click();
    await h.expectBox(page, '邮箱配置保存成功！');
    await h.dismissBox(page);
    assert.match(h.readData(runDir, '机器设置.ini'), new RegExp('邮箱授权码=' + typed + '\r\n'));

    // The test mail over the connection tested last.
    await control(page, '编辑框_收信地址').fill('friend@example.org');
    await control(page, '编辑框_邮件标题').fill('测试可用');
    await control(page, '编辑框_邮件内容').fill('第一行\n第二行');
    smtp.hold();
    await control(page, '按钮_发送邮件').click();
    await h.until(async () => (await busy.isVisible()) && (await busy.textContent()) === '正在发送测试邮件……', 'the busy notice of the test mail');
    smtp.release();
    await h.expectBox(page, '邮件发送成功！');
    await shot(page, '6-其他设置-测试邮件');
    await h.dismissBox(page);
    const mail = smtp.mails()[0];
    assert.deepEqual([mail.from, mail.to, mail.subject, mail.body, mail.tls],
      ['razibot@163.com', ['friend@example.org'], '测试可用', '第一行\r\n第二行', true]);

    // The lookup keeps the page alive while its endpoint takes its time.
    await control(page, '编辑框_查绑QQ').fill('123456');
    await control(page, '按钮_查绑').click();
    await page.locator('[data-control="处理中"]').waitFor({ state: 'visible' });
    assert.equal(await control(page, '处理中').textContent(), '正在查询绑定……');
    await shot(page, '6-其他设置-查询中');
    releaseLookup();
    await notBusy(page);
    await h.valueIs(page, '编辑框_查绑状态', '查询成功');
    assert.equal(await control(page, '编辑框_查绑手机号').inputValue(), '13800000000');
    assert.equal(await control(page, '编辑框_查绑手机号地区').inputValue(), '广东深圳');
    assert.ok(web.requests.includes('/api/chaq.php?qq=123456'));
    await shot(page, '6-其他设置-查询结果');

    // The broadcast page.
    await control(page, '按钮_群发广播').click();
    await page.locator('.inner.shown[data-inner="群发广播"]').waitFor();
    assert.equal(await control(page, '标签_群发广播').textContent(),
      '正在规划，敬请期待\r\n\r\n未来规划>群发好友/群聊/邮箱，帮助开发者更快的通知用户，提升dua等！');
    await shot(page, '6-群发广播');

    // A fresh load of the page and the settings again, then every answer is searched.
    await page.reload();
    await control(page, '侧边按钮_基本设置').click();
    await control(page, '侧边按钮_其他设置').click();
    await h.valueIs(page, '编辑框_邮箱服务器地址', '127.0.0.1');
    // Each body is awaited with a deadline, so a body that never arrives fails the check
    // instead of holding it until the suite's time-out.
    const answers = await h.withDeadline(Promise.all(bodies), 60000, 'the bodies of the answers');
    assert.ok(answers.filter((a) => a.url.includes('/api/state')).length > 3, 'state answers captured');
    assert.ok(answers.filter((a) => a.url.includes('/api/event')).length > 5, 'event answers captured');
    for (const answer of answers) {
      assert.equal(answer.text.includes(stored), false, 'the stored code in ' + answer.url);
      assert.equal(answer.text.includes(typed), false, 'the typed code in ' + answer.url);
    }
  } finally {
    // Nothing the fakes hold back may outlive a failed step.
    releaseLookup();
    smtp.release();
    await h.closeBrowser(browser);
    await h.stopHost(host);
    smtp.stop();
    web.server.close();
    fs.rmSync(runDir, { recursive: true, force: true });
  }
  assert.equal(host.output().includes(stored) || host.output().includes(typed), false, 'no code in the log');
});

h.runChecks();

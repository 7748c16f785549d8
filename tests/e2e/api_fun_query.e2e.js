// Browser test of the custom API, entertainment settings and data query pages: a real razi-host
// opens the panel, headless Chromium drives it, and the INI files are checked after each save.
// Screenshots go to the folder given with --shots, beside those of panel.e2e.js.
//
//   node api_fun_query.e2e.js --host build/dev/razi-host --plugin build/dev/librazi.so --shots DIR
//
// Exit status 0 when every check passes, 77 when Chromium or playwright-core is missing.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {
  check, runChecks, startFakeService, writeData, writeSettings, readSettings, startHost, stopHost,
  openBrowser, closeBrowser, control, expectBox, dismissBox, shot, until, valueIs,
} = require('./harness').setup();

// A running panel with the fake services and the settings given; `fn(page, runDir, fake)`.
async function withPanel(settings, data, fn) {
  const fake = await startFakeService(true);
  const runDir = fs.mkdtempSync(path.join(os.tmpdir(), 'razi-panel-'));
  writeSettings(runDir, '[接口地址]\n全部=' + fake.base + '\n' + settings);
  for (const [name, text] of Object.entries(data)) writeData(runDir, name, text);
  const host = await startHost(runDir);
  const browser = await openBrowser();
  try {
    const page = await browser.context.newPage();
    await page.goto(host.address);
    await page.locator('#window[data-glow="rgb(0, 136, 255)"]').waitFor();
    await fn(page, runDir, fake);
  } finally {
    await closeBrowser(browser);
    await stopHost(host);
    fake.server.close();
  }
}

check('custom API page: the variable help, nothing stored', async () => {
  await withPanel('', {}, async (page, runDir) => {
    await control(page, '侧边按钮_基本设置').click();
    await control(page, '按钮_API配置').click();
    await page.locator('.inner.shown[data-inner="自定API"]').waitFor();
    assert.deepEqual(await page.$$eval('.main-page.shown .inner-btn.selected', (b) => b.map((x) => x.textContent)), ['自定API']);
    assert.deepEqual(await control(page, '组合框_提交方式').evaluate((s) => Array.from(s.options, (o) => o.text)), ['GET', 'POST']);
    assert.equal(await control(page, '编辑框_判断参数').getAttribute('placeholder'), '如code=200  留空则不判断');
    await control(page, '编辑框_API触发词').fill('天气');
    await control(page, '组合框_提交方式').selectOption({ index: 1 });
    await control(page, '编辑框_API返回内容').fill('[返回内容]');
    // The edit boxes line up on their left edge.
    const lefts = await page.$$eval('.api-editor .field input, .api-editor .field select, .api-editor .field textarea',
      (boxes) => boxes.map((b) => Math.round(b.getBoundingClientRect().left)));
    assert.equal(lefts.length, 6);
    assert.deepEqual(new Set(lefts).size, 1, 'left edges ' + lefts);
    await shot(page, '2-自定API');
    const before = readSettings(runDir);
    for (const name of ['按钮_API示例', '按钮_刷新API', '按钮_添加修改API', '按钮_删除API']) await control(page, name).click();
    await control(page, '按钮_API变量').click();
    await expectBox(page, '[\\n] 换行符号\r\n[返回内容] 获取访问网页返回的全部内容 \r\n其他变量以后看着更新');
    await shot(page, '2-自定API-变量');
    await dismissBox(page);
    assert.equal(readSettings(runDir), before, 'the page stores nothing');
  });
});

check('entertainment settings: the costs saved, a wrong cost refused', async () => {
  await withPanel('[消耗积分配置]\n视频消耗积分=15\n', {}, async (page, runDir) => {
    await control(page, '侧边按钮_娱乐设置').click();
    await page.locator('.inner.shown[data-inner="娱乐设置"]').waitFor();
    await valueIs(page, '编辑框_视频消耗积分', '15');
    assert.equal(await control(page, '编辑框_图片消耗积分').inputValue(), '0');
    assert.equal(await control(page, '编辑框_语音消耗积分').inputValue(), '0');
    await control(page, '编辑框_图片消耗积分').fill('5');
    await control(page, '编辑框_语音消耗积分').fill('12');
    await shot(page, '4-娱乐设置');
    await control(page, '按钮_保存娱乐设置').click();
    await until(() => /语音消耗积分=12/.test(readSettings(runDir)), 'the costs saved');
    assert.match(readSettings(runDir), /\[消耗积分配置\]\r\n视频消耗积分=15\r\n图片消耗积分=5\r\n语音消耗积分=12\r\n/);
    assert.equal(await page.locator('#modal').isVisible(), false, 'no message on success');

    const saved = readSettings(runDir);
    await control(page, '编辑框_视频消耗积分').fill('-3');
    await control(page, '编辑框_图片消耗积分').fill('8');
    await control(page, '按钮_保存娱乐设置').click();
    await expectBox(page, '保存失败：视频消耗积分必须是0或更大的整数！');
    assert.equal(await page.locator('#modal-title').textContent(), '娱乐设置');
    await shot(page, '4-娱乐设置-拒绝');
    await dismissBox(page);
    assert.equal(readSettings(runDir), saved, 'nothing written');
  });
});

check('data query: a user with data, then an unknown user', async () => {
  const data = {
    '用户绑定QQ.ini': '[绑定的QQ]\nu-abc=10001\n',
    '用户QQ取昵称.ini': '[QQ取昵称]\n10001=小明\n',
    '用户昵称取QQ.ini': '[昵称取QQ]\n小明=10001\n',
    '用户设置信息.ini': '[10001]\n性别=男\n介绍=爱好漂流瓶\n',
    '积分数据.ini': '[积分数量]\n10001=250\n',
    '签到总天数.ini': '[签到总天数]\n10001=12\n',
    '连续签到.ini': '[连续签到次数]\n10001=3\n',
    '用户注册时间.ini': '[注册时间]\n10001=2024年9月21日14时5分30秒\n',
    '用户使用次数.ini': '[扔瓶子]\n10001=5\n[捡瓶子]\n10001=7\n[通过审核]\n10001=4\n[瓶子被捡]\n10001=9\n[推荐次数]\n10001=1\n',
    '最新发布.ini': '[最新发布编号]\n10001=17\n',
    '漂流瓶数据.ini': '[漂流瓶数量]\n数量=20\n[17]\n用户QQ=10001\n瓶子内容=你好【换行】世界\n',
  };
  await withPanel('', data, async (page, _runDir, fake) => {
    await control(page, '侧边按钮_数据查询').click();
    await page.locator('.inner.shown[data-inner="数据查询"]').waitFor();
    await control(page, '编辑框_查询用户昵称').fill('小明');
    await control(page, '按钮_个人数据查询').click();
    await valueIs(page, '编辑框_用户QQ', '10001');
    const expected = {
      编辑框_用户ID: '开发中', 编辑框_用户昵称: '小明', 编辑框_用户性别: '男', 编辑框_积分数量: '250',
      编辑框_签到天数: '12', 编辑框_连续签到: '3', 编辑框_注册时间: '2024年9月21日14时5分30秒',
      编辑框_扔出瓶子: '5', 编辑框_捡到瓶子: '7', 编辑框_通过审核: '4', 编辑框_瓶子被捡: '9', 编辑框_热门推荐: '1',
      编辑框_个人介绍: '爱好漂流瓶', 编辑框_最新发布: '最新发布编号【17】\n你好\n世界',
    };
    for (const [name, text] of Object.entries(expected)) assert.equal(await control(page, name).inputValue(), text, name);
    assert.equal(await control(page, '编辑框_查询用户昵称').inputValue(), '', 'the input boxes are cleared');
    await until(() => control(page, '头像框').evaluate((img) => img.naturalWidth === 140), 'the avatar');
    assert.ok(fake.requests.includes('/g?b=qq&nk=10001&s=100'), 'the avatar at size 100');
    await shot(page, '5-数据查询');

    await control(page, '编辑框_查询用户QQ').fill('99999');
    await control(page, '按钮_个人数据查询').click();
    await expectBox(page, '未查询到该用户信息！');
    assert.equal(await page.locator('#modal-title').textContent(), '查询用户数据');
    await shot(page, '5-数据查询-未知用户');
    await dismissBox(page);
    assert.equal(await control(page, '编辑框_用户QQ').inputValue(), '10001', 'the shown user stays');
    assert.equal(await control(page, '编辑框_查询用户QQ').inputValue(), '99999');

    await control(page, '编辑框_查询用户QQ').fill('10001]\n[x');
    await control(page, '按钮_个人数据查询').click();
    await expectBox(page, '绑定QQ只能填写数字！');
    await dismissBox(page);
    assert.equal(await control(page, '编辑框_用户QQ').inputValue(), '10001');
  });
});

runChecks();

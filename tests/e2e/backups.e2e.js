// Browser test of the backups page ("其他设置" / "备份恢复"): a real razi-host opens the panel,
// headless Chromium makes a backup, a chat message changes the data, the backup is restored and
// the change is gone, both on disk and for the next chat message; then a backup is deleted after
// its confirmation box (cancelled once). Screenshots go to the folder given with --shots.
//
//   node backups.e2e.js --host build/dev/razi-host --plugin build/dev/librazi.so --shots DIR
//
// Exit status 0 when every check passes, 77 when Chromium or playwright-core is missing.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const h = require('./harness').setup();

const { check, control, shot } = h;

const rows = (page) => page.$$eval('[data-control="备份列表框"] tbody tr', (trs) => trs.map((tr) => Array.from(tr.cells).map((td) => td.textContent)));
const notBusy = (page) => page.locator('[data-control="处理中"]').waitFor({ state: 'hidden' });
const count = (text, what) => (text.match(new RegExp(what, 'g')) || []).length;
const backupsOnDisk = (runDir) => fs.readdirSync(path.join(h.dataDir(runDir), '数据备份')).sort();

check('backups: make, restore a changed data folder, delete after confirming', async () => {
  const web = await h.startWebService((url, res) => { res.writeHead(404); res.end(); });
  const runDir = fs.mkdtempSync(path.join(os.tmpdir(), 'razi-backups-'));
  // Changes stay in the journal for a long while: the restore must neither lose nor replay them.
  h.writeData(runDir, '机器设置.ini', '[接口地址]\n全部=' + web.base + '\n[主人QQ]\nQQ=900001\n[存储设置]\n写回延迟毫秒=600000\n');
  h.writeData(runDir, '用户绑定QQ.ini', '[绑定的QQ]\nboss=900001\n');
  h.writeData(runDir, '用户使用提示.ini', '[提示]\n900001=假\n');
  h.writeData(runDir, '漂流瓶数据.ini', '[漂流瓶数量]\n数量=1007\n[1007]\n用户QQ=123456\n瓶子内容=大海真蓝\n扔出时间=2024年9月21日14时5分30秒\n');
  const host = await h.startHost(runDir);
  const browser = await h.openBrowser();
  try {
    const page = await browser.context.newPage();
    await page.goto(host.address);
    await h.expectBox(page, '服务器连接失败，请加群：700000007');
    await h.dismissBox(page);

    await control(page, '侧边按钮_其他设置').click();
    await control(page, '按钮_备份恢复').click();
    await page.locator('.inner.shown[data-inner="备份恢复"]').waitFor();
    await h.until(async () => (await control(page, '标签_备份列表').textContent()) === '备份（数据备份文件夹）：共0份', 'the empty list');

    // A backup of the bottle as it is.
    await control(page, '按钮_新建备份').click();
    await page.locator('#modal').waitFor({ state: 'visible' });
    assert.match(await page.locator('#modal-text').textContent(), /^数据备份完成！\r\n位置：.*数据备份\/\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d/);
    assert.equal(await page.locator('#modal-cancel').isVisible(), false, 'a report has no cancel button');
    await h.dismissBox(page);
    await h.until(async () => (await rows(page)).length === 1, 'one backup listed');
    const [made] = await rows(page);
    assert.match(made[0], /^\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d$/);
    assert.match(made[1], /^\d+(\.\d)?(B|KB)$/);
    assert.ok(Number(made[2]) >= 4, 'its files counted: ' + made[2]);

    // The owner deletes the bottle in the chat after the backup.
    host.say(':member boss');
    host.say('删除1007');
    await h.until(() => count(host.output(), '删除成功') === 1, 'the chat deletion');

    // Restore: the confirmation box first, then the report.
    await page.locator('[data-control="备份列表框"] tbody tr').first().click();
    await control(page, '按钮_恢复备份').click();
    await h.expectBox(page, '确定恢复备份' + made[0] + '吗？\r\n当前数据会先另做一份备份，然后整个数据文件夹换成这个备份的内容。');
    assert.equal(await page.locator('#modal-cancel').isVisible(), true, 'the confirmation box has a cancel button');
    await shot(page, '6-备份恢复-确认恢复');
    await control(page, '消息框_确定').click();
    await h.until(async () => /^(已恢复备份|恢复备份失败)/.test(await page.locator('#modal-text').textContent()), 'the restore reported');
    await notBusy(page);
    const report = await page.locator('#modal-text').textContent();
    assert.match(report, new RegExp('^已恢复备份' + made[0] + '（\\d+个文件，[0-9.]+K?B）\\r\\n恢复前的数据已备份为\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d(_\\d+)?$'));
    await shot(page, '6-备份恢复-恢复完成');
    await h.dismissBox(page);
    await h.until(async () => (await rows(page)).length === 2, 'the safety backup listed');
    await shot(page, '6-备份恢复-列表');

    // The bottle is back on disk, no journal of the deletion is left to replay, and the next
    // message sees the restored state: the bottle can be deleted again.
    assert.match(h.readData(runDir, '漂流瓶数据.ini'), /\[1007\]\r\n用户QQ=123456\r\n瓶子内容=大海真蓝\r\n/);
    assert.equal(fs.existsSync(path.join(h.dataDir(runDir), '写入日志.dat')), false, 'no journal after the restore');
    const safety = report.match(/恢复前的数据已备份为(\S+)$/)[1];
    assert.equal(/\[1007\]/.test(fs.readFileSync(path.join(h.dataDir(runDir), '数据备份', safety, '漂流瓶数据.ini')).toString('latin1')), false,
      'the safety backup holds the deletion');
    host.say('删除1007');
    await h.until(() => count(host.output(), '删除成功') === 2, 'the bottle deleted again after the restore');
    assert.equal(count(host.output(), '删除失败'), 0);

    // Delete the safety backup: cancelled once, then confirmed.
    await page.locator('[data-control="备份列表框"] tbody tr', { hasText: safety }).click();
    await control(page, '按钮_删除备份').click();
    await h.expectBox(page, '确定删除备份' + safety + '吗？删除后无法找回。');
    await shot(page, '6-备份恢复-确认删除');
    await control(page, '消息框_取消').click();
    await page.locator('#modal').waitFor({ state: 'hidden' });
    assert.deepEqual(backupsOnDisk(runDir), [made[0], safety].sort());
    await control(page, '按钮_删除备份').click();
    await h.expectBox(page, '确定删除备份' + safety + '吗？删除后无法找回。');
    await control(page, '消息框_确定').click();
    // The confirmation box gives way to the report.
    await h.until(async () => (await page.locator('#modal-text').textContent()) === '已删除备份' + safety, 'the deletion reported');
    assert.equal(await page.locator('#modal-cancel').isVisible(), false, 'the report has no cancel button');
    await h.dismissBox(page);
    assert.deepEqual(backupsOnDisk(runDir), [made[0]]);
    assert.deepEqual((await rows(page)).map((r) => r[0]), [made[0]]);
  } finally {
    await h.closeBrowser(browser);
    await h.stopHost(host);
    web.server.close();
    fs.rmSync(runDir, { recursive: true, force: true });
  }
});

h.runChecks();

// The settings window's browser side: renders the model the plugin keeps and reports every
// action on a control to it. Nothing is decided here.
'use strict';

(function () {
  const win = document.getElementById('window');
  const modal = document.getElementById('modal');
  let version = 0;
  let closed = false;
  let busy = false;
  let confirming = false;  // the box shown asks to confirm
  const applied = new Map();  // edit box -> text last taken from the model

  // The session: the opening's page carries it once; this tab keeps it for reloads, and the
  // one-time address leaves the address bar and the history.
  const slot = document.querySelector('meta[name="razi-session"]');
  if (slot && slot.content) {
    sessionStorage.setItem('razi-session', slot.content);
    slot.content = '';
    history.replaceState(null, '', '/');
  }
  const session = sessionStorage.getItem('razi-session') || '';
  const api = (path, options) =>
    fetch(path, { ...options, headers: { ...(options && options.headers), 'X-Razi-Session': session },
      credentials: 'omit', cache: 'no-store' });

  // Pictures need the session too: fetched here and shown from memory.
  const pictures = new Map();  // img -> address it shows
  function showPicture(img, src) {
    if (pictures.get(img) === src) return;
    pictures.set(img, src);
    api(src).then((answer) => (answer.ok ? answer.blob() : null)).then((blob) => {
      if (!blob || pictures.get(img) !== src) return;
      const old = img.getAttribute('src');
      img.setAttribute('src', URL.createObjectURL(blob));
      if (old && old.startsWith('blob:')) URL.revokeObjectURL(old);
    }).catch(() => {});
  }
  function hidePicture(img) {
    pictures.delete(img);
    const old = img.getAttribute('src');
    if (old && old.startsWith('blob:')) URL.revokeObjectURL(old);
    img.removeAttribute('src');
  }

  const controls = (name) =>
    document.querySelectorAll('[data-control="' + CSS.escape(name) + '"]');
  const isEdit = (el) => el.tagName === 'INPUT' || el.tagName === 'TEXTAREA';

  // The edit boxes' current texts go with every action, as a window's boxes hold what was typed.
  function fields() {
    const out = {};
    document.querySelectorAll('input[data-control]:not([type="checkbox"]), textarea[data-control]').forEach((el) => {
      out[el.dataset.control] = el.value;
    });
    return out;
  }

  async function send(control, action, index) {
    if (closed) return;
    const body = { control, action, fields: fields() };
    // The model now holds what was typed (with CR LF line breaks), so a handler that sets a box
    // back to the text it had before (clearing an input) still reaches the page.
    for (const [name, text] of Object.entries(body.fields)) applied.set(name, text.replace(/\r?\n/g, '\r\n'));
    if (index !== undefined) body.index = index;
    try {
      const answer = await api('/api/event', {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify(body),
      });
      if (answer.ok) render(await answer.json());
      else if (answer.status === 403 || answer.status === 410) showClosed();
    } catch (e) {
      showClosed();
    }
  }

  function showClosed() {
    closed = true;
    win.hidden = true;
    modal.hidden = true;
    document.getElementById('restore').hidden = true;
    document.getElementById('closed').hidden = false;
  }

  function renderControl(el, c, name) {
    el.hidden = !c.visible;
    if (el.tagName === 'BUTTON') {
      el.classList.toggle('selected', !!c.selected);
      el.disabled = !c.enabled;
      if (el.classList.contains('ad')) {
        let img = el.querySelector('img');
        if (c.picture) {
          if (!img) { img = document.createElement('img'); img.alt = ''; el.appendChild(img); }
          showPicture(img, '/api/picture?name=' + encodeURIComponent(name) + '&v=' + c.picture);
        } else if (img) {
          hidePicture(img);
          img.remove();
        }
      } else if (c.text !== '') {
        el.textContent = c.text;
      }
    } else if (el.type === 'checkbox') {
      el.checked = !!c.selected;
      el.disabled = !c.enabled;
    } else if (isEdit(el)) {
      if (applied.get(name) !== c.text) {
        el.value = c.text;
        applied.set(name, c.text);
      }
      el.disabled = !c.enabled;
    } else if (el.tagName === 'SELECT') {
      const items = c.items || [];
      if (el.options.length !== items.length) {
        el.innerHTML = '';
        items.forEach((t) => { const o = document.createElement('option'); o.textContent = t; el.appendChild(o); });
      }
      el.selectedIndex = c.index;
    } else if (el.tagName === 'TABLE') {
      const body = el.tBodies[0];
      const rows = c.rows || [];
      const key = JSON.stringify(rows);
      if (body.dataset.key !== key) {
        body.innerHTML = '';
        rows.forEach((cells, i) => {
          const tr = document.createElement('tr');
          tr.dataset.index = String(i);
          cells.forEach((t) => { const td = document.createElement('td'); td.textContent = t; td.title = t; tr.appendChild(td); });
          body.appendChild(tr);
        });
        body.dataset.key = key;
      }
      Array.from(body.rows).forEach((tr, i) => tr.classList.toggle('selected', i === c.index));
    } else if (el.tagName === 'IMG') {
      const src = c.picture ? '/api/picture?name=' + encodeURIComponent(name) + '&v=' + c.picture : '';
      if (src) {
        showPicture(el, src);
        el.classList.remove('empty');
      } else {
        hidePicture(el);
        el.classList.add('empty');
      }
    } else if (el.classList.contains('spinner')) {
      // visibility only
    } else {
      el.textContent = c.text;
      el.style.color = c.color || '';
    }
  }

  // A text whose file paths may break after a separator, never inside a folder's name.
  function breakablePaths(el, text) {
    el.textContent = '';
    text.split(/(?<=[\/\\])/).forEach((part, i) => {
      if (i) el.appendChild(document.createElement('wbr'));
      el.appendChild(document.createTextNode(part));
    });
  }

  function render(state) {
    if (state.closed) { showClosed(); return; }
    (state.open || []).forEach((url) => {
      if (/^https?:\/\//i.test(url)) window.open(url, '_blank', 'noopener,noreferrer');
    });
    if (state.version <= version) return;  // an answer older than the one shown
    version = state.version;

    for (const [name, c] of Object.entries(state.controls)) {
      controls(name).forEach((el) => renderControl(el, c, name));
    }
    document.querySelectorAll('.main-page').forEach((page) => {
      const n = Number(page.dataset.page);
      page.classList.toggle('shown', n === state.main);
      const inner = state.inner[String(n)];
      page.querySelectorAll('.inner').forEach((p) => p.classList.toggle('shown', p.dataset.inner === inner));
    });

    const glow = state.glow;
    win.dataset.glow = glow ? 'rgb(' + glow.r + ', ' + glow.g + ', ' + glow.b + ')' : '';
    document.querySelectorAll('.glow .ring').forEach((ring) => {
      if (!glow) { ring.style.borderColor = 'transparent'; return; }
      // Ring 1 is the outermost; each ring inwards is 20 more opaque (of 255).
      const k = Number(ring.dataset.ring);
      const width = glow.width || 5;
      const alpha = width < 9 ? (k * 100) / width : (k * 150) / width;
      ring.style.borderColor = 'rgba(' + glow.r + ',' + glow.g + ',' + glow.b + ',' + (alpha / 255).toFixed(3) + ')';
    });

    if (state.box) {
      document.getElementById('modal-title').textContent = state.box.title;
      breakablePaths(document.getElementById('modal-text'), state.box.text);
      // A box that asks: "确定" confirms, "取消" only closes it.
      confirming = !!state.box.confirm;
      document.getElementById('modal-cancel').hidden = !confirming;
      const opening = modal.hidden;
      modal.hidden = false;
      if (opening) document.getElementById('modal-ok').focus();
    } else {
      modal.hidden = true;
    }
    // Behind an open message box nothing takes focus or clicks, as in a window.
    win.inert = !modal.hidden;
    document.getElementById('restore').inert = !modal.hidden;
  }

  async function poll() {
    if (closed) return;
    if (!busy) {
      busy = true;
      try {
        const answer = await api('/api/state');
        if (answer.ok) render(await answer.json());
        else if (answer.status === 403 || answer.status === 410) showClosed();
      } catch (e) {
        showClosed();
      }
      busy = false;
    }
    setTimeout(poll, 300);
  }

  // ---- Actions ----
  document.addEventListener('click', (event) => {
    const row = event.target.closest('table[data-control] tbody tr');
    if (row) {
      send(row.closest('table').dataset.control, 'select', Number(row.dataset.index));
      return;
    }
    const box = event.target.closest('input[type="checkbox"][data-control]');
    if (box) {
      send(box.dataset.control, 'click');
      return;
    }
    const button = event.target.closest('button[data-control]');
    if (!button) return;
    const name = button.dataset.control;
    if (name === '按钮_最小化') {
      win.hidden = true;
      document.getElementById('restore').hidden = false;
    } else if (name === '恢复窗口') {
      win.hidden = false;
      document.getElementById('restore').hidden = true;
    } else if (name === '消息框_确定') {
      send('消息框', confirming ? 'confirm' : 'dismiss');
    } else if (name === '消息框_取消') {
      send('消息框', 'dismiss');
    } else {
      send(name, 'click');
    }
  });
  document.addEventListener('change', (event) => {
    const select = event.target.closest('select[data-control]');
    if (select) send(select.dataset.control, 'select', select.selectedIndex);
  });
  document.addEventListener('keydown', (event) => {
    if (modal.hidden) return;
    if (event.key === 'Escape' || (event.key === 'Enter' && document.activeElement &&
                                    document.activeElement.id === 'modal-cancel')) {
      event.preventDefault();
      send('消息框', 'dismiss');
    } else if (event.key === 'Enter') {
      event.preventDefault();
      send('消息框', confirming ? 'confirm' : 'dismiss');
    } else if (event.key === 'Tab') {
      // The box's buttons are all there is to reach while it is open.
      event.preventDefault();
      const cancel = document.getElementById('modal-cancel');
      const next = !cancel.hidden && document.activeElement !== cancel ? cancel : document.getElementById('modal-ok');
      next.focus();
    }
  });

  // ---- Moving the window by its title bar ----
  const titlebar = document.getElementById('titlebar');
  titlebar.addEventListener('mousedown', (event) => {
    if (event.button !== 0 || event.target.closest('button')) return;
    const startX = event.clientX - win.offsetLeft;
    const startY = event.clientY - win.offsetTop;
    const move = (e) => {
      win.style.left = Math.max(0, e.clientX - startX) + 'px';
      win.style.top = Math.max(0, e.clientY - startY) + 'px';
    };
    const up = () => {
      document.removeEventListener('mousemove', move);
      document.removeEventListener('mouseup', up);
    };
    document.addEventListener('mousemove', move);
    document.addEventListener('mouseup', up);
    event.preventDefault();
  });

  poll();
})();

// Debian's Chromium, headless, driven by puppeteer-core, for the browser tests and the
// benchmark: the page from a local static server, with its downloads kept for the caller.
'use strict';
const puppeteer = require('puppeteer-core');
const { serve } = require('./static_server');

const chromium = process.env.ZANTREL_CHROMIUM || '/usr/bin/chromium';

// Debian's Chromium, headless; root needs it without its sandbox.
function launchBrowser() {
  const args = ['--disable-gpu', '--disable-dev-shm-usage'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({ executablePath: chromium, headless: true, args });
}

async function startBrowser(siteDir) {
  const { server, url } = await serve(siteDir);
  const browser = await launchBrowser();
  return {
    url,
    browser,
    // Uncaught exceptions of the session's pages: any of them fails whoever drove the pages.
    pageErrors: [],
    async close() {
      await browser.close();
      server.close();
      if (this.pageErrors.length > 0) {
        throw new Error(`uncaught exceptions in the page:\n${this.pageErrors.join('\n')}`);
      }
    },
  };
}

// A page whose "Save ..." buttons leave their file in window.zantrelSaved (as text for a CSV,
// as a data URL for a picture) instead of the downloads folder. Its speed is set to "as fast as
// it goes" unless `pace` is false (the page's own default, a pace a class follows). `viewport`,
// when given, is set before the page loads.
async function openPage(session, query, { pace = true, viewport = null } = {}) {
  const page = await session.browser.newPage();
  if (viewport) await page.setViewport(viewport);
  await page.evaluateOnNewDocument(() => {
    const create = URL.createObjectURL;
    window.zantrelSaved = [];
    URL.createObjectURL = (blob) => {
      window.zantrelSaved.push(blob);
      return create(blob);
    };
  });
  page.on('pageerror', (error) => {
    console.log(`page error: ${error.message}`);
    session.pageErrors.push(error.stack || error.message);
  });
  await page.goto(session.url + (query || ''));
  await page.waitForSelector('body[data-loaded="true"]');
  if (pace) await setSpeed(page, 'fastest');
  return page;
}

// The speed control at a step (0 slowest) or at its fastest end.
async function setSpeed(page, step) {
  await page.$eval('#speed', (input, value) => {
    input.value = value === 'fastest' ? input.max : String(value);
    input.dispatchEvent(new Event('input'));
  }, step);
}

// Presses Start and waits for "Normal End of Job" in the memo.
async function runToEnd(page, timeout = 120000) {
  await page.click('#start');
  await page.waitForFunction(() => document.getElementById('memo').value.includes('Normal End of Job') ||
    document.getElementById('message').textContent !== '', { timeout, polling: 50 });
}

// The text of the page's message line once it has one; '' when none came within the bound, which
// a busy machine cannot outlast with a page that answers at all.
async function waitForMessage(page, timeout = 20000) {
  try {
    await page.waitForFunction(() => document.getElementById('message').textContent !== '', { timeout, polling: 20 });
  } catch (error) {
    if (error.name !== 'TimeoutError') throw error;
  }
  return page.$eval('#message', (element) => element.textContent);
}

module.exports = { launchBrowser, startBrowser, openPage, runToEnd, waitForMessage, setSpeed };

import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { RouterProvider } from '@tanstack/react-router';
import './styles/index.css';
import { host } from './lib/host';
import {
  CERTIFICATE_CREATED,
  CHANGE_MARKED_PROFILE_ID,
  handleCertificateCreated,
  handleChangeMarkedProfile,
  initCertificateData,
  type CertificateCreatedPayload,
  type ChangeMarkedProfilePayload,
} from './lib/certificateStore';
import { makeRouter } from './router';

/** Resolves once every style sheet applies (they load without holding the first paint). */
function styleSheetsApplied(): Promise<unknown> {
  const pending = [...document.querySelectorAll<HTMLLinkElement>('link[rel="stylesheet"]')]
    .filter((link) => link.media === 'print')
    .map(
      (link) =>
        new Promise<void>((done) => {
          const apply = () => {
            link.media = 'all';
            done();
          };
          if (link.sheet) apply();
          else {
            link.addEventListener('load', apply, { once: true });
            link.addEventListener('error', apply, { once: true });
          }
        }),
    );
  return Promise.all(pending);
}

async function boot(): Promise<void> {
  void initCertificateData();
  const unlisten: (() => void)[] = [];
  try {
    unlisten.push(await host().listenHere<CertificateCreatedPayload>(CERTIFICATE_CREATED, handleCertificateCreated));
    unlisten.push(
      await host().listenHere<ChangeMarkedProfilePayload>(CHANGE_MARKED_PROFILE_ID, handleChangeMarkedProfile),
    );
  } catch (error) {
    console.error('Failed to listen to the creation window:', error);
  }
  window.addEventListener('beforeunload', () => unlisten.forEach((f) => f()));
  await styleSheetsApplied();
  const router = makeRouter();
  createRoot(document.getElementById('root')!).render(
    <StrictMode>
      <RouterProvider router={router} />
    </StrictMode>,
  );
}

void boot();

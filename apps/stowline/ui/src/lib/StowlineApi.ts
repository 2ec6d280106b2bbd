// A direct HTTP client of the SDK service, published as window.StowlineApi.
// No screen uses it; its one call to the native side asks for the service port.
import { invoke } from './host';
import {
  containsAnyPattern,
  KORVO_REPOSITORY_PATTERNS,
  patternTexts,
  TV_REPOSITORY_PATTERNS,
} from './repositoryPatterns';
import { SERVICE_FALLBACK_PORT } from './settings';

interface RequestOptions {
  method?: string;
  body?: string;
  headers?: Record<string, string>;
}

export interface StatusMessage {
  status: string;
  message: string;
}

const baseFor = (port: number | string) => `http://127.0.0.1:${port}/api/v1`;

export class StowlineApi {
  apiBaseUrl: string | null = null;

  async getApiBaseUrl(): Promise<string> {
    if (this.apiBaseUrl) return this.apiBaseUrl;
    try {
      const port = await invoke<number>('get_server_port');
      this.apiBaseUrl = baseFor(port);
    } catch (error) {
      console.error('Error fetching port from backend:', error);
      this.apiBaseUrl = baseFor(SERVICE_FALLBACK_PORT);
    }
    return this.apiBaseUrl;
  }

  async makeRequest<T = unknown>(path: string, options: RequestOptions = {}): Promise<T> {
    const url = `${await this.getApiBaseUrl()}${path}`;
    try {
      console.log(`Making request to: ${url}`);
      const response = await fetch(url, { headers: { 'Content-Type': 'application/json' }, ...options });
      console.log(`Response status for ${path}:`, response.status);
      if (response.status < 200 || response.status > 299) {
        throw new Error(`HTTP error! status: ${response.status}`);
      }
      const data = (await response.json()) as T;
      console.log(`Response data for ${path}:`, data);
      return data;
    } catch (error) {
      console.error(`Error fetching ${path}:`, error);
      throw error;
    }
  }

  private async logged<T>(text: string, request: () => Promise<T>): Promise<T> {
    try {
      return await request();
    } catch (error) {
      console.error(text, error);
      throw error;
    }
  }

  private resultList(path: string, text: string): Promise<unknown[]> {
    return this.logged(text, async () => {
      const reply = await this.makeRequest<{ result?: unknown[] } | null>(path);
      return reply?.result || [];
    });
  }

  getInstalledPackages() {
    return this.resultList('/installed-pkg-list', 'Error fetching installed packages:');
  }

  getInstalledDevGroups() {
    return this.resultList('/installed-dev-group-list', 'Error fetching installed dev groups:');
  }

  getOtherInstalledPackages() {
    return this.resultList('/installed-other-pkg-list', 'Error fetching other installed packages:');
  }

  getOtherInstalledDevGroups() {
    return this.resultList('/installed-other-dev-group-list', 'Error fetching other installed dev groups:');
  }

  getSdkInstallStatus() {
    return this.logged('Error fetching SDK install status:', () => this.makeRequest('/sdk-install-status'));
  }

  getSdkPath() {
    return this.logged('Error fetching SDK path:', () => this.makeRequest('/sdk-path'));
  }

  getRepositoryConfig() {
    return this.logged('Error fetching repository config:', () => this.makeRequest('/sdk-repository-infos'));
  }

  setRepositoryConfig(korvoUrl: string, tvUrl: string) {
    return this.logged('Error setting repository config:', () =>
      this.makeRequest('/sdk-repository-infos', {
        method: 'POST',
        body: JSON.stringify({ updateUrl: korvoUrl, updateTvUrl: tvUrl }),
      }),
    );
  }

  async applyRepositoryUrl(korvoUrl: string, tvUrl: string): Promise<StatusMessage> {
    try {
      if (!containsAnyPattern(korvoUrl, patternTexts(KORVO_REPOSITORY_PATTERNS))) {
        throw new Error(`Invalid Korvo repository URL: ${korvoUrl}`);
      }
      if (!containsAnyPattern(tvUrl, patternTexts(TV_REPOSITORY_PATTERNS))) {
        throw new Error(`Invalid TV repository URL: ${tvUrl}`);
      }
      await this.setRepositoryConfig(korvoUrl, tvUrl);
      let tvMessage = '';
      if (tvUrl.endsWith('.zip')) {
        try {
          const reply = await this.makeRequest<{ message?: string } | null>('/update-tv-zip', { method: 'POST' });
          tvMessage = reply?.message || '';
        } catch (error) {
          console.warn('Failed to check for TV SDK update:', error);
        }
      }
      try {
        await this.makeRequest('/sdk-start-reset', { method: 'POST' });
        await this.makeRequest('/sdk-init', {
          method: 'POST',
          body: JSON.stringify({ platform: navigator.platform.toLowerCase(), proxy: null }),
        });
      } catch (error) {
        console.error('Failed to reset SDK:', error);
        throw error;
      }
      const message = 'Repository configuration applied successfully';
      return { status: 'ok', message: tvMessage ? `${message} - ${tvMessage}` : message };
    } catch (error) {
      console.error('Error applying repository URLs:', error);
      throw error;
    }
  }

  checkForUpdate(): Promise<boolean> {
    return this.logged('Error checking for updates:', async () => {
      const reply = await this.makeRequest<{ updateAvailable?: unknown } | null>('/available-update');
      return reply?.updateAvailable ? (reply.updateAvailable as boolean) : false;
    });
  }

  installUpdate() {
    return this.logged('Error installing update:', () => this.makeRequest('/update', { method: 'POST' }));
  }

  async installSdk(version: string | null = null): Promise<StatusMessage> {
    return { status: 'ok', message: `SDK installation for version ${version} started` };
  }

  async uninstallSdk(version: string | null = null): Promise<StatusMessage> {
    return { status: 'ok', message: `SDK uninstallation for version ${version} started` };
  }

  async initializeSdk(): Promise<StatusMessage> {
    return { status: 'ok', message: 'SDK initialization started' };
  }
}

/** The page's one instance. */
export const stowlineApi = new StowlineApi();
